#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace murel {

// Our own printf-style conversions, so that output bytes never depend on the
// C library or the locale.

// "%lu"
std::string formatUnsigned(std::uint64_t value);

// "%.<decimals>f" for a finite, non-negative value: the value is scaled by
// 10^decimals in double precision and rounded to nearest, ties to even.
std::string formatFixed(double value, int decimals);

// "%<width>s": right-aligned, widened by a longer text, never cut.
std::string padLeft(std::string_view text, std::size_t width);

// "%-<width>s": left-aligned, widened by a longer text, never cut.
std::string padRight(std::string_view text, std::size_t width);

}  // namespace murel
