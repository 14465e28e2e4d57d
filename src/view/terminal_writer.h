#pragma once

#include <string>

#include "view/screen.h"

namespace murel {

// The picture for a modern terminal: UTF-8 text with the 16 ANSI colours
// (90-97 for the bright foregrounds; bit 7 blinks, or on an iCE picture
// picks 100-107 for a bright background), "\n" line ends, the colours reset
// at the end of every line and an empty line between pages.
std::string writeTerminal(const Picture& picture);

}  // namespace murel
