/*
 * Tests three layout helpers through case tables. They cover the truncated averages of
 * computeTotals and its empty fifth entry, the switch in rowColors from name and number colours to
 * alternating line colours, and how displayName replaces control bytes and cuts the name at a NUL.
 */
#include "bulletin/layout.h"

#include <gtest/gtest.h>

namespace murel {
namespace {

TEST(ComputeTotals, AveragesAreTruncatedQuotients) {
  const struct {
    RunTotals totals;
    std::uint32_t uploadAverage;
    std::uint32_t downloadAverage;
    std::uint32_t callsPerUser;
  } cases[] = {
      // userCount, calls, uploadKb, downloadKb
      {{4, 3, 1000, 2999}, 333, 999, 0},
      // No node files: one call, so each average is its total.
      {{1, 1, 700, 0}, 700, 0, 1},
      {{3, 4000000000u, 4294967295u, 7}, 1, 0, 1333333333},
  };
  // In the first case, 1000/3 = 333, 2999/3 = 999 and 3 calls over 4 users give 0. The third case
  // stays near the top of the 32-bit range: 4294967295/4000000000 = 1 and 4000000000/3 =
  // 1333333333.
  for (const auto& c : cases) {
    // Tags each failure with the case's call count, which differs from case to case.
    SCOPED_TRACE(c.totals.calls);
    const TotalsList list = computeTotals(c.totals);
    EXPECT_EQ(c.totals.uploadKb, list[0].value);
    EXPECT_EQ(c.uploadAverage, list[1].value);
    EXPECT_EQ(c.totals.downloadKb, list[2].value);
    EXPECT_EQ(c.downloadAverage, list[3].value);
    EXPECT_EQ(0u, list[4].value);
    EXPECT_EQ(c.totals.calls, list[5].value);
    EXPECT_EQ(c.totals.userCount, list[6].value);
    EXPECT_EQ(c.callsPerUser, list[7].value);
  }
}

TEST(RowColors, FirstFourRowsAreNameAndNumberThenLinesAlternate) {
  Settings settings;
  settings.nameColor = 0x4F;
  settings.numColor = 0x4E;
  settings.line1Color = 0x1B;
  settings.line2Color = 0x1A;
  const struct {
    std::size_t row;
    ColorAttr name;
    ColorAttr number;
  } cases[] = {
      {0, 0x4F, 0x4E}, {3, 0x4F, 0x4E},  {4, 0x1A, 0x1A},
      {5, 0x1B, 0x1B}, {14, 0x1A, 0x1A}, {15, 0x1B, 0x1B},
  };
  // Rows 3 and 4 sit on either side of the switch. Rows 4 and 14 are even and take line2Color;
  // rows 5 and 15 are odd and take line1Color.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    const RowColors colors = rowColors(c.row, settings);
    EXPECT_EQ(c.name, colors.name);
    EXPECT_EQ(c.number, colors.number);
  }
}

TEST(DisplayName, ControlBytesBecomeQuestionMarks) {
  // The last case uses the length constructor because a plain literal would end at the embedded
  // NUL before displayName saw it.
  const std::pair<std::string, std::string> cases[] = {
      {"Ann", "Ann"},
      {"\x1b[2J\x1b[0m", "?[2J?[0m"},
      {"A\x01"
       "B\x1f"
       "C\x7f",
       "A?B?C?"},
      {"Tab\tBell\a", "Tab?Bell?"},
      // CP437 letters and box bytes are text, not control codes.
      {"Jos\x82 \x80\xff", "Jos\x82 \x80\xff"},
      {std::string("Cut\0Here", 8), "Cut"},
  };
  for (const auto& [raw, shown] : cases) {
    SCOPED_TRACE(raw);
    EXPECT_EQ(shown, displayName(raw));
  }
}

}  // namespace
}  // namespace murel
