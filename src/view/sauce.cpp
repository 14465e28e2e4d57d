/*
 * Reads and writes the 128-byte SAUCE record at the end of a file. findSauce checks the last
 * kSauceBytes for the ID, reads each field at its fixed offset and keeps the date only when it
 * looks real. It moves start back over a COMNT block only when the count byte and the block's ID
 * agree. sauceRecord builds a record in the same layout for an ANSi file, and the numbers in it
 * are little-endian, read by littleEndian and written by appendLittleEndian.
 */
#include "view/sauce.h"

#include <algorithm>
#include <array>

namespace murel {

namespace {

constexpr std::string_view kSauceId = "SAUCE00";
constexpr std::string_view kCommentId = "COMNT";
constexpr std::size_t kCommentLineBytes = 64;

// Reads from the highest byte down, shifting each one in below the ones before it: bytes 0x50 0x00
// give 0x0050, that is 80. The caller has to keep at + count inside `bytes`.
std::uint32_t littleEndian(std::string_view bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) {
    value = value << 8 |
            static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

// Only trailing spaces and NULs count as padding; those inside the text stay.
std::string field(std::string_view record, std::size_t at, std::size_t size) {
  std::string_view text = record.substr(at, size);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) {
    text.remove_suffix(1);
  }
  return std::string(text);
}

// Editors leave the date blank, zeroed or half filled; only a real one is
// worth showing.
std::string validDate(std::string_view text) {
  if (text.size() != 8 || !std::all_of(text.begin(), text.end(), [](char c) {
        return c >= '0' && c <= '9';
      })) {
    return {};
  }
  // A year of "0000", a month outside 1 to 12 or a day outside 1 to 31 each count as no date. Day
  // 31 is accepted in any month.
  const int month = (text[4] - '0') * 10 + (text[5] - '0');
  const int day = (text[6] - '0') * 10 + (text[7] - '0');
  if (text.substr(0, 4) == "0000" || month < 1 || month > 12 || day < 1 ||
      day > 31) {
    return {};
  }
  return std::string(text);
}

void appendLittleEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

void appendField(std::string& out, std::string_view text, std::size_t width,
                 char fill) {
  // Longer text is cut and shorter text padded with `fill`, so each field is exactly `width` bytes
  // and every later offset stays fixed.
  const std::string_view cut = text.substr(0, std::min(text.size(), width));
  out += cut;
  out.append(width - cut.size(), fill);
}

}  // namespace

std::optional<int> Sauce::textWidth() const {
  // TInfo1 counts as a width only for character data with a file type from 0 to 5 other than 3,
  // and only when it is not zero.
  if (!isCharacterData() || fileType > 5 || fileType == 3 || width == 0) {
    return std::nullopt;
  }
  return width;
}

std::string Sauce::kind() const {
  static constexpr std::array<std::string_view, 9> kCharacterKinds = {
      "ASCII text", "ANSi", "ANSiMation",  "RIPScript", "PCBoard",
      "Avatar",     "HTML", "source code", "TundraDraw"};
  static constexpr std::array<std::string_view, 9> kDataKinds = {
      "no particular kind",
      "character",
      "bitmap image",
      "vector drawing",
      "sound",
      "BinaryText",
      "XBin",
      "archive",
      "executable"};
  // Character data is named by its file type. A file type past the table, and any other data type
  // in range, is named by its data type plus " data". Anything else is named by its number, such
  // as "data type 12".
  if (dataType == 1 && fileType < kCharacterKinds.size()) {
    return std::string(kCharacterKinds[fileType]);
  }
  if (dataType < kDataKinds.size()) {
    return std::string(kDataKinds[dataType]) + " data";
  }
  return "data type " + std::to_string(dataType);
}

std::optional<Sauce> findSauce(std::string_view file) {
  if (file.size() < kSauceBytes) {
    return std::nullopt;
  }
  const std::size_t at = file.size() - kSauceBytes;
  const std::string_view record = file.substr(at);
  if (!record.starts_with(kSauceId)) {
    return std::nullopt;
  }
  Sauce sauce;
  sauce.title = field(record, 7, 35);
  sauce.author = field(record, 42, 20);
  sauce.group = field(record, 62, 20);
  sauce.date = validDate(record.substr(82, 8));
  // These are the fixed offsets of the record's layout. Bytes 90 to 93, the file size, are not
  // read.
  sauce.dataType = static_cast<std::uint8_t>(record[94]);
  sauce.fileType = static_cast<std::uint8_t>(record[95]);
  sauce.width = static_cast<std::uint16_t>(littleEndian(record, 96, 2));
  sauce.flags = static_cast<std::uint8_t>(record[105]);
  sauce.start = at;
  // The comment block counts only where it really stands; a wrong count
  // leaves the text whole rather than cutting it.
  const std::size_t comments = static_cast<unsigned char>(record[104]);
  // With 2 comment lines the block is 5 + 2 × 64 = 133 bytes, standing right before the record.
  const std::size_t blockBytes =
      kCommentId.size() + comments * kCommentLineBytes;
  // The check at >= blockBytes keeps at - blockBytes from wrapping below zero.
  if (comments > 0 && at >= blockBytes &&
      file.substr(at - blockBytes).starts_with(kCommentId)) {
    sauce.start = at - blockBytes;
  }
  return sauce;
}

std::string sauceRecord(const SauceInfo& sauce, std::uint32_t fileSize,
                        int columns, std::size_t lines, bool iceColors) {
  std::string record(kSauceId);
  appendField(record, sauce.title, 35, ' ');
  appendField(record, "", 20, ' ');  // author
  appendField(record, "", 20, ' ');  // group
  appendField(record, sauce.date.size() == 8 ? sauce.date : "", 8, ' ');
  appendLittleEndian(record, fileSize, 4);
  record += '\x01';  // data type: character
  record += '\x01';  // file type: ANSi
  appendLittleEndian(record, static_cast<std::uint32_t>(columns), 2);
  // The field is two bytes wide, so a line count above 65535 is stored as 65535.
  appendLittleEndian(
      record, static_cast<std::uint32_t>(std::min<std::size_t>(lines, 0xFFFF)),
      2);
  appendLittleEndian(record, 0, 4);  // TInfo3, TInfo4
  record += '\x00';                  // no comment block
  // Bit 0: bit 7 of an attribute brightens the background instead of
  // blinking. The font's own letter spacing and aspect ratio otherwise.
  record += iceColors ? '\x01' : '\x00';
  // The font name is padded with NULs, not spaces. The fields add up to
  // 7+35+20+20+8+4+1+1+2+2+4+1+1+22 = 128 bytes.
  appendField(record, "IBM VGA", 22, '\0');
  return record;
}

}  // namespace murel
