#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii.h"
#include "platform/file_system.h"

namespace murel {

// The characters that end a directory part of a path on this system.
#ifdef _WIN32
inline constexpr std::string_view kPathSeparators = "\\/";
#else
inline constexpr std::string_view kPathSeparators = "/";
#endif

// Which name to use for one of the program's fixed file names on a file
// system that may tell case apart: an entry spelled exactly so wins, then
// an entry that matches ignoring ASCII case, else the fixed spelling itself.
std::string resolveFixedName(const std::vector<DirEntry>& listing,
                             std::string_view fixedName);

// The name of a new temporary file of `program`: ".", the program's name,
// "-", 16 hexadecimal digits of `random`, ".tmp". It never depends on the
// target's name, so a target whose own name is as long as the system allows
// still gets one.
std::string temporaryName(std::string_view program, unsigned long long random);

// Whether `name` is a temporary file a killed run of murel2 may have left:
// the form above, or the older ".<output>.<pid>.<n>.tmp" form of the
// bulletins and the history. murel2-view's own temporary files, which it
// may be writing right now, do not count.
bool isLeftoverTemporaryName(std::string_view name);

}  // namespace murel
