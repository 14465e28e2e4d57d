#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "config/settings.h"

namespace murel {

inline constexpr std::uint8_t kNoColor = 0xFF;

// 0-15 for one of the 16 PC colour names, 7 for "Grey", kNoColor for any
// other word; letters compare without regard to ASCII case.
std::uint8_t colorNumber(std::string_view word);

// The attribute that a colour key's words (foreground, background, "Blink")
// give, in byte arithmetic: unknown names count as 0xFF. `words` holds at
// least one word; words after the third are ignored.
ColorAttr colorFromWords(std::span<const std::string_view> words);

}  // namespace murel
