#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace murel {

inline constexpr std::size_t kSauceBytes = 128;

// The SAUCE record that art editors and boards put at the end of a file:
// 128 bytes starting "SAUCE00", optionally after a comment block.
struct Sauce {
  std::string title;  // trailing blanks and NULs cut off
  std::string author;
  std::string group;
  std::string date;  // CCYYMMDD when the record holds a real date, else ""
  std::uint8_t dataType = 0;
  std::uint8_t fileType = 0;
  std::uint16_t width = 0;  // TInfo1: the character width of text files
  std::uint8_t flags = 0;
  // Where the record, or the comment block before it, begins: the text
  // ends there at the latest.
  std::size_t start = 0;

  bool isCharacterData() const { return dataType == 1; }
  bool isAnsi() const { return dataType == 1 && fileType <= 2; }
  bool isAvatar() const { return dataType == 1 && fileType == 5; }
  // Bit 0 of the flags of text pictures: bit 7 of an attribute is a bright
  // background, not blinking.
  bool iceColors() const { return isAnsi() && (flags & 1) != 0; }
  // The picture's width when the record gives one for text.
  std::optional<int> textWidth() const;
  // "ANSi", "RIPScript", "bitmap image", ...: what the record says the
  // file holds, for messages.
  std::string kind() const;
};

// The SAUCE record at the end of `file`, if it has one.
std::optional<Sauce> findSauce(std::string_view file);

// What a written .ANS file's record says beyond the fixed fields.
struct SauceInfo {
  std::string title;  // cut to 35 characters
  std::string date;   // CCYYMMDD, or empty when unknown
};

// The record for a file of `fileSize` bytes of ANSi text `columns` wide
// with `lines` lines: character data, "IBM VGA" font, the iCE flag when
// `iceColors`.
std::string sauceRecord(const SauceInfo& sauce, std::uint32_t fileSize,
                        int columns, std::size_t lines, bool iceColors);

}  // namespace murel
