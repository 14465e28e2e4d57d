#pragma once

#include <string_view>

#include "view/screen.h"

namespace murel {

// Plays an ANSI-BBS file (CP437 text with ESC [ sequences for colours,
// cursor moves and clearing) on an 80-column screen. 0x1A ends the text, so
// a SAUCE record behind it is not shown. What it does not know is skipped
// with a warning.
ScreenReading readAnsi(std::string_view bytes);

}  // namespace murel
