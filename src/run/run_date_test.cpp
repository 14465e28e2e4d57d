#include "run/run_date.h"

#include <gtest/gtest.h>

namespace murel {
namespace {

TEST(RunDate, IsTheDayBeforeToday) {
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

}  // namespace
}  // namespace murel
