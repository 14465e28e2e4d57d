#pragma once

#include <string_view>

#include "view/screen.h"

namespace murel {

// Plays a colour bulletin or colour graph file (CP437 text with AVATAR/0
// commands and the board's own control bytes) on an 80-column screen. A
// line starting with 0x0F and a letter is meant for the board and shows
// nothing; 0x0C clears the screen; 0x01, 0x04 and 0x0B show nothing; 0x1A
// ends the text. Anything else it does not know is skipped with a warning.
ScreenReading readAvatar(std::string_view bytes);

}  // namespace murel
