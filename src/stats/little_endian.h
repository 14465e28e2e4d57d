#pragma once

#include <cstddef>
#include <cstdint>

namespace murel {

// The board writes its files on a little-endian machine; reading byte by
// byte keeps the figures right on any host.
inline std::uint32_t readLittleEndian(const char* bytes, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = width; i > 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[i - 1]);
  }
  return value;
}

}  // namespace murel
