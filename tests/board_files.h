#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

// Builders for the board's binary files, so tests and the sample-board tool
// describe them with readable values.
namespace murel::testing {

inline void putLittleEndian(std::string& bytes, std::size_t offset,
                            std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) {
    bytes[offset + static_cast<std::size_t>(i)] =
        static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

// Size code 0 gives a 180-byte record with 16-bit counters; n from 1 to 255
// gives n * 20 bytes with 32-bit counters (12, 240 bytes, is the usual one).
// The name is copied as given, up to the record's end; a NUL follows it when
// it is shorter than 36 bytes. The calls field is 16 bits wide: only the low
// 16 bits of `timesCalled` are stored, as the board would wrap them.
inline std::string userRecord(std::string_view name, unsigned timesCalled,
                              std::uint32_t uploadKb, std::uint32_t downloadKb,
                              std::uint8_t sizeCode = 12) {
  const std::size_t size = sizeCode == 0 ? 180 : sizeCode * 20u;
  // Records too short for their counters are still built, as wide as the
  // fields need, then cut back to their size.
  std::string bytes(std::max<std::size_t>(size, 210), '\0');
  bytes.replace(0, std::min(name.size(), bytes.size()),
                name.substr(0, bytes.size()));
  putLittleEndian(bytes, 128, timesCalled, 2);
  bytes[161] = static_cast<char>(sizeCode);
  if (sizeCode == 0) {
    putLittleEndian(bytes, 168, uploadKb, 2);
    putLittleEndian(bytes, 170, downloadKb, 2);
  } else {
    putLittleEndian(bytes, 202, uploadKb, 4);
    putLittleEndian(bytes, 206, downloadKb, 4);
  }
  bytes.resize(size);
  return bytes;
}

// Turns \xHH escapes in a readable description into single bytes.
inline std::string unescape(const std::string& text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\\x") == 0 && i + 3 < text.size()) {
      bytes += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      bytes += text[i];
    }
  }
  return bytes;
}

// The first 25 bytes of a BBSTAT??.BBS file, padded to `size` bytes.
inline std::string nodeStats(std::uint32_t calls, std::uint32_t uploadKb,
                             std::uint32_t downloadKb, std::size_t size = 25) {
  std::string bytes(std::max<std::size_t>(size, 25), '\0');
  putLittleEndian(bytes, 1, calls, 4);
  putLittleEndian(bytes, 17, downloadKb, 4);
  putLittleEndian(bytes, 21, uploadKb, 4);
  bytes.resize(size);
  return bytes;
}

}  // namespace murel::testing
