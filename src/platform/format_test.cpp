/*
 * Checks that formatFixed rounds the scaled value to nearest with ties to even, and that padding
 * widens but never cuts.
 */
#include "platform/format.h"

#include <gtest/gtest.h>

namespace murel {
namespace {

TEST(FormatFixed, RoundsScaledValueToNearestWithTiesToEven) {
  const struct {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {0.0, 0, "0"},
      {1.4, 0, "1"},
      {12.6, 0, "13"},
      {10.5, 0, "10"},
      {11.5, 0, "12"},
      {0.5, 0, "0"},
      {2.5, 0, "2"},
      {9.765625, 1, "9.8"},
      {97.0, 1, "97.0"},
      // 0.05 scales to exactly 0.5 in double precision, a tie: even wins.
      {0.05, 1, "0.0"},
      {0.25, 1, "0.2"},
      {146.0, 1, "146.0"},
      {4294967295.0, 0, "4294967295"},
      {0.04, 1, "0.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // For example, 9.765625 scales to 97.65625, whose fraction 0.65625 rounds up to 98 ("9.8"),
    // while 0.25 scales to 2.5, a tie that stays at the even 2 ("0.2").
    EXPECT_EQ(c.text, formatFixed(c.value, c.decimals));
  }
}

TEST(FormatPadding, WidensButNeverCuts) {
  EXPECT_EQ("   12", padLeft("12", 5));
  EXPECT_EQ("12   ", padRight("12", 5));
  EXPECT_EQ("123456", padLeft("123456", 5));
  EXPECT_EQ("123456", padRight("123456", 5));
  EXPECT_EQ("       ", padLeft("", 7));
  EXPECT_EQ("4294967295", formatUnsigned(4294967295u));
  EXPECT_EQ("0", formatUnsigned(0));
}

}  // namespace
}  // namespace murel
