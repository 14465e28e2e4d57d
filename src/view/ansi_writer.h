#pragma once

#include <string>
#include <vector>

#include "view/screen.h"

namespace murel {

// What the SAUCE record at the end of an .ANS file tells about it.
struct SauceInfo {
  std::string title;  // cut to 35 characters
  std::string date;   // CCYYMMDD, or empty when unknown
};

inline constexpr std::size_t kSauceBytes = 128;

// The pages as an ANSI-BBS file: CP437 bytes, colours by SGR sequences
// (bold for the bright foregrounds, blink for bit 7), CR LF line ends, each
// page after a clear screen, then 0x1A and a SAUCE record (character data,
// ANSi, 80 columns, the number of lines).
std::string writeAnsi(const std::vector<Page>& pages, const SauceInfo& sauce);

// The SGR sequence that sets `attr` on an ANSI-BBS terminal.
std::string ansiBbsAttr(std::uint8_t attr);

// The index into the ANSI colour table (red 1, ..., blue 4) of PC colour
// number `pcColor` (blue 1, ..., red 4), 0-7.
int ansiColorOf(int pcColor);

}  // namespace murel
