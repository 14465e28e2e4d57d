#pragma once

#include <string>

#include "view/sauce.h"
#include "view/screen.h"

namespace murel {

enum class AnsiPages {
  // Each page after a clear screen, as a caller's terminal shows a
  // bulletin page by page.
  clearEach,
  // The pages one under another with an empty line between them, no
  // clear screen: galleries and viewers that do not pause show them all.
  oneUnderAnother,
};

// The picture as an ANSI-BBS file: CP437 bytes, colours by SGR sequences
// (bold for the bright foregrounds, blink for bit 7), CR LF line ends, then
// 0x1A and a SAUCE record (character data, ANSi, the picture's width, the
// number of lines, the iCE flag of an iCE picture).
std::string writeAnsi(const Picture& picture, const SauceInfo& sauce,
                      AnsiPages pages = AnsiPages::clearEach);

// The SGR sequence that sets `attr` on an ANSI-BBS terminal.
std::string ansiBbsAttr(std::uint8_t attr);

// The index into the ANSI colour table (red 1, ..., blue 4) of PC colour
// number `pcColor` (blue 1, ..., red 4), 0-7.
int ansiColorOf(int pcColor);

}  // namespace murel
