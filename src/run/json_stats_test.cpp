/*
 * Checks jsonStats() against whole documents written out by hand, so any change to spacing, key
 * order, escaping or number format fails, and checks that a board with no users prints empty
 * lists.
 */
#include "run/json_stats.h"

#include <gtest/gtest.h>

namespace murel {
namespace {

TEST(JsonStats, ListsTotalsPanelAndDaysAsOneDocument) {
  DisplayLists lists;
  // Quotes and a backslash are escaped, and the high CP437 bytes become two-byte UTF-8 sequences
  // in the expected text.
  lists.uploads[0] = {"J\x81rgen \"Jay\" M\x94ller", 420};
  lists.uploads[1] = {"Back\\slash", 0};
  // This control byte comes out as a question mark, so displayName() replaces it before jsonText()
  // sees it.
  lists.downloads[0] = {"Bell\x07Ringer", 7};
  lists.calls[0] = {"Ann", 12};
  // Seven users and three calls, per the expected totals: 1000/3 gives 333, 2501/3 gives 833 and
  // 3/7 gives 0.
  RunTotals runTotals{7, 3, 1000, 2501};
  Settings settings;
  // Trimmed of spaces on both sides; the unset second name prints as an empty string.
  settings.userName1 = "     Night Owl BBS      ";
  DailyRows days{};
  days[13] = {"Dec 09", 31, 250, 0};
  const std::string expected =
      "{\n"
      "  \"generator\": \"Murel/2 v2.20\",\n"
      "  \"date\": \"2026-12-09\",\n"
      "  \"uploads\": [\n"
      "    {\"rank\": 1, \"name\": \"J\xc3\xbcrgen \\\"Jay\\\" "
      "M\xc3\xb6ller\", \"kb\": 420},\n"
      "    {\"rank\": 2, \"name\": \"Back\\\\slash\", \"kb\": 0}\n"
      "  ],\n"
      "  \"downloads\": [\n"
      "    {\"rank\": 1, \"name\": \"Bell?Ringer\", \"kb\": 7}\n"
      "  ],\n"
      "  \"calls\": [\n"
      "    {\"rank\": 1, \"name\": \"Ann\", \"times\": 12}\n"
      "  ],\n"
      "  \"totals\": {\n"
      "    \"uploadKb\": 1000,\n"
      "    \"averageUploadKbPerCall\": 333,\n"
      "    \"downloadKb\": 2501,\n"
      "    \"averageDownloadKbPerCall\": 833,\n"
      "    \"timesCalled\": 3,\n"
      "    \"numberOfUsers\": 7,\n"
      "    \"averageCallsPerUser\": 0\n"
      "  },\n"
      "  \"statsCreatedFor\": [\"Night Owl BBS\", \"\"]";
  // Only the newest of the 14 days is set, so thirteen empty rows come first.
  const std::string dayRows =
      ",\n  \"daily\": [\n" +
      [] {
        std::string empty;
        for (int i = 0; i < 13; ++i) {
          empty +=
              "    {\"day\": \"\", \"calls\": 0, \"uploadKb\": 0, "
              "\"downloadKb\": 0},\n";
        }
        return empty;
      }() +
      "    {\"day\": \"Dec 09\", \"calls\": 31, \"uploadKb\": 250, "
      "\"downloadKb\": 0}\n  ]";
  const TotalsList totals = computeTotals(runTotals);
  EXPECT_EQ(expected + "\n}\n",
            jsonStats("20261209", lists, totals, settings, nullptr));
  EXPECT_EQ(expected + dayRows + "\n}\n",
            jsonStats("20261209", lists, totals, settings, &days));
}

TEST(JsonStats, EmptyBoardHasEmptyLists) {
  const std::string json = jsonStats("20261209", DisplayLists{},
                                     computeTotals({}), Settings{}, nullptr);
  EXPECT_NE(std::string::npos, json.find("\"uploads\": [],\n"));
  EXPECT_NE(std::string::npos, json.find("\"calls\": [],\n"));
}

}  // namespace
}  // namespace murel
