#pragma once

#include <string_view>

namespace murel {

// Printed in the banner, the closing line and the bulletins' panel. The
// build takes the project's version (and the Windows package's name) from
// here too.
inline constexpr std::string_view kVersion = "v2.20";

}  // namespace murel
