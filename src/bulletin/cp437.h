#pragma once

#include <cstdint>
#include <string>

namespace murel {

// The Unicode character that the PC's screen font shows for a CP437 byte,
// the glyphs of 0x01-0x1F included (0x00 shows as a blank).
char32_t cp437ToUnicode(std::uint8_t byte);

// Appends `ch` to `out` as UTF-8.
void appendUtf8(std::string& out, char32_t ch);

}  // namespace murel
