/*
 * Checks the calendar helpers a run depends on: the run date as the day before today across month,
 * year and leap-year ends, the two text forms, and the week and month starts, along with the
 * eight-digit parser that feeds them and the inputs it must refuse.
 */
#include "run/run_date.h"

#include <gtest/gtest.h>

namespace murel {
namespace {

TEST(RunDate, IsTheDayBeforeToday) {
  // Each pair is today and the expected run date; 1900 is divisible by 100 but not 400, so it has
  // no leap day and 1 March steps back to 28 February, while 2000 keeps its 29th.
  const std::pair<Date, const char*> cases[] = {
      {{2024, 3, 1}, "20240229"},  {{2026, 3, 1}, "20260228"},
      {{2000, 3, 1}, "20000229"},  {{1900, 3, 1}, "19000228"},
      {{2026, 5, 1}, "20260430"},  {{2027, 1, 1}, "20261231"},
      {{2026, 6, 15}, "20260614"}, {{2026, 12, 10}, "20261209"},
  };
  for (const auto& [today, runDate] : cases) {
    SCOPED_TRACE(runDate);
    EXPECT_EQ(runDate, compactDate(previousDay(today)));
  }
  EXPECT_EQ("2026-01-05", dashedDate({2026, 1, 5}));
}

// Weeks run Monday to Sunday across month and year ends and leap days.
TEST(RunDate, PeriodsStartOnTheirMondayOrFirstDay) {
  const struct {
    const char* day;
    const char* monday;
    const char* first;
  } cases[] = {
      {"20261207", "20261207", "20261201"},  // a Monday
      {"20261213", "20261207", "20261201"},  // the Sunday after it
      {"20261214", "20261214", "20261201"},
      {"20270101", "20261228", "20270101"},  // a Friday
      {"20280229", "20280228", "20280201"},  // a leap day, a Tuesday
      {"20280301", "20280228", "20280301"},
      {"21000301", "21000301", "21000301"},  // after no leap day
      {"20000229", "20000228", "20000201"},
      {"19700101", "19691229", "19700101"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.day);
    const auto day = parseCompactDate(c.day);
    ASSERT_TRUE(day.has_value());
    EXPECT_EQ(c.day, compactDate(*day));
    EXPECT_EQ(c.monday, compactDate(weekStart(*day)));
    EXPECT_EQ(c.first, compactDate(monthStart(*day)));
  }
  // These are refused for wrong length, a non-digit, month 13, day 0, a day past the month's end
  // (29 February in 2026 and 2100 included) or a year below 1000.
  for (const char* bad : {"", "2026121", "202612100", "2026-1-1", "20261301",
                          "20260229", "21000229", "20261131", "00000101",
                          "20261200", "2026120x", "09991231"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parseCompactDate(bad).has_value());
  }
}

}  // namespace
}  // namespace murel
