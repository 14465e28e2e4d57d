#pragma once

namespace murel {

// Whether an argument that begins with "/" is a switch ("/?", "/x") rather
// than a file name. DOS and Windows programs take their switches so, while
// on POSIX such an argument is an absolute path that must not be dropped.
#ifdef _WIN32
inline constexpr bool kSlashStartsSwitch = true;
#else
inline constexpr bool kSlashStartsSwitch = false;
#endif

}  // namespace murel
