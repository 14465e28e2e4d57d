#include "config/colors.h"

#include <array>

#include "platform/ascii.h"

namespace murel {

namespace {
constexpr std::array<std::string_view, 16> kColorNames = {
    "black",    "blue",         "green",      "cyan",
    "red",      "magenta",      "brown",      "gray",
    "darkgray", "lightblue",    "lightgreen", "lightcyan",
    "lightred", "lightmagenta", "yellow",     "white"};
}  // namespace

std::uint8_t colorNumber(std::string_view word) {
  if (equalsIgnoringAsciiCase(word, "Grey")) {
    return 7;
  }
  for (std::size_t i = 0; i < kColorNames.size(); ++i) {
    if (equalsIgnoringAsciiCase(word, kColorNames[i])) {
      return static_cast<std::uint8_t>(i);
    }
  }
  return kNoColor;
}

ColorAttr colorFromWords(std::span<const std::string_view> words) {
  // Byte arithmetic on purpose: a background of 8-15 or an unknown name
  // carries into bit 7, and "Blink" on top of that wraps it back.
  auto attr = colorNumber(words[0]);
  if (words.size() > 1) {
    attr = static_cast<ColorAttr>(attr + colorNumber(words[1]) * 16);
  }
  if (words.size() > 2 && equalsIgnoringAsciiCase(words[2], "Blink")) {
    attr = static_cast<ColorAttr>(attr + 0x80);
  }
  return attr;
}

}  // namespace murel
