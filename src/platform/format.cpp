#include "platform/format.h"

#include <cmath>

namespace murel {

std::string formatUnsigned(std::uint64_t value) {
  char digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  std::string text;
  while (count > 0) {
    text += digits[--count];
  }
  return text;
}

std::string formatFixed(double value, int decimals) {
  double scaled = value;
  for (int i = 0; i < decimals; ++i) {
    scaled *= 10.0;
  }
  // Round to nearest with ties to even, done by hand so that the current
  // floating-point rounding mode plays no part.
  double whole = std::floor(scaled);
  const double fraction = scaled - whole;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) {
    whole += 1.0;
  }
  // Our figures stay far below 2^64; the guard only keeps the conversion
  // defined for a value that is not one of them.
  const auto units = (whole >= 0.0 && whole < 1.8e19)
                         ? static_cast<std::uint64_t>(whole)
                         : std::uint64_t{0};
  std::string digits = formatUnsigned(units);
  if (decimals <= 0) {
    return digits;
  }
  const auto places = static_cast<std::size_t>(decimals);
  if (digits.size() <= places) {
    digits.insert(0, places + 1 - digits.size(), '0');
  }
  digits.insert(digits.size() - places, 1, '.');
  return digits;
}

std::string padLeft(std::string_view text, std::size_t width) {
  std::string padded;
  if (text.size() < width) {
    padded.assign(width - text.size(), ' ');
  }
  padded += text;
  return padded;
}

std::string padRight(std::string_view text, std::size_t width) {
  std::string padded(text);
  if (padded.size() < width) {
    padded.append(width - padded.size(), ' ');
  }
  return padded;
}

}  // namespace murel
