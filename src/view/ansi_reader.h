#pragma once

#include <string_view>

#include "view/screen.h"

namespace murel {

// Plays an ANSI-BBS file (CP437 text with ESC [ sequences for colours,
// cursor moves and clearing) as ANSI art viewers do: on a screen as wide
// as its SAUCE record says (80 columns without one), with iCE colours when
// the record's flag asks for them. Carriage return, line feed (which also
// returns), tab and ESC act; every other byte below 0x20 shows its CP437
// glyph, and NUL a blank. 0x1A ends the text, so a SAUCE record behind it
// is not shown. What it does not know is skipped with a warning.
ScreenReading readAnsi(std::string_view file);

}  // namespace murel
