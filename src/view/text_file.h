#pragma once

#include <string_view>

#include "view/screen.h"

namespace murel {

// DOS's end-of-file byte: the text ends there, whatever follows.
inline constexpr unsigned char kEndOfText = 0x1A;

struct TextFile {
  std::string_view bytes;  // the file without its SAUCE record
  bool iceColors = false;  // what the record's flag says
};

// Prepares the reading of `file`: its screen is made as wide as its SAUCE
// record says (80 columns without one; a width past kMaxColumns is cut,
// with a warning), and the text is what stands before the record.
TextFile openText(std::string_view file, ScreenReading& reading);

// The bytes that the ANSI reader acts on rather than shows: no screen cell
// holds one, so the ANSI writer can write every cell as its byte.
bool isAnsiControl(std::uint8_t byte);

}  // namespace murel
