#pragma once

#include <cstdint>

namespace murel {

// The board's figures for one run; every sum wraps modulo 2^32.
struct RunTotals {
  std::uint32_t userCount = 0;
  std::uint32_t calls = 0;
  std::uint32_t uploadKb = 0;
  std::uint32_t downloadKb = 0;
};

}  // namespace murel
