#pragma once

#include <string_view>

#include "view/screen.h"

namespace murel {

// Plays a colour bulletin or colour graph file (CP437 text with AVATAR/0
// commands and the board's own control bytes) on an 80-column screen, or
// as wide as a SAUCE record says. A line starting with 0x0F and a letter
// is meant for the board and shows nothing; 0x0C clears the screen; 0x01,
// 0x04 and 0x0B show nothing; 0x1A ends the text. The AVATAR/0+ commands
// (insert mode, scrolling, clearing and filling an area, deleting a
// character, repeating a pattern) and ANSI escape sequences, which the
// same terminals understand, are played as well. Anything else it does not
// know is skipped with a warning, never shown as text.
ScreenReading readAvatar(std::string_view file);

}  // namespace murel
