/*
 * Runs updateHistory against an in-memory FakeFileSystem and checks three results for each case:
 * what was printed, what the history file holds afterwards, and which graph rows were filled. A
 * test puts content in fs.files, sets fs.modified when the same-date rule matters, and may add
 * names to failCreate, failCommit or failRead to make that disk operation fail. It then calls
 * update(), which runs one pass and gathers everything into an Outcome. Expected file contents are
 * built with line(), which gives the program's fixed-width CR LF layout, so a rewritten history
 * can be compared byte for byte.
 */
#include "history/history_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "fake_file_system.h"

namespace murel {
namespace {

using testing::FakeFileSystem;

constexpr Date kToday{2026, 12, 10};
// The run date is the day before kToday, so the appended line labels as "Dec 09" while kToday only
// drives the same-date check.
const std::string kRunDate = "20261209";
constexpr RunTotals kTotals{5, 431, 950, 880};  // users, calls, up, down

// A history line in the layout the program writes, CR LF included.
std::string line(const std::string& date, std::uint32_t up, std::uint32_t down,
                 std::uint32_t calls) {
  // Pads each counter on the left to a width of 8; a longer number is written without padding
  // rather than cut.
  auto field = [](std::uint32_t value) {
    std::string text = std::to_string(value);
    return std::string(text.size() < 8 ? 8 - text.size() : 0, ' ') + text;
  };
  return date + "    " + field(up) + "  " + field(down) + "  " + field(calls) +
         "\r\n";
}

// kTotals holds calls 431, upload 950 and download 880, and line() takes upload, download, calls
// in that order, so the run's line reads 950, 880, 431.
const std::string kTodayLine = line(kRunDate, 950, 880, 431);

struct Outcome {
  bool drawn = false;
  bool written = true;
  std::string console;
  // Value-initialized, so isEmpty() can tell a row that updateHistory never wrote from one that it
  // filled.
  DailyRows rows{};
};

Outcome update(FakeFileSystem& fs, const RunTotals& totals = kTotals) {
  Outcome outcome;
  std::ostringstream out;
  const HistoryUpdate result =
      updateHistory(fs, fs.listCurrentDirectory(), out, kToday, kRunDate,
                    totals, outcome.rows);
  outcome.drawn = result.drawGraphs;
  outcome.written = result.written;
  outcome.console = out.str();
  return outcome;
}

bool isEmpty(const GraphRow& row) {
  return row.label.empty() && row.calls == 0 && row.uploadKb == 0 &&
         row.downloadKb == 0;
}

TEST(UpdateHistory, FirstRunStartsTheFileAndDrawsNothing) {
  FakeFileSystem fs;
  const Outcome outcome = update(fs);
  EXPECT_FALSE(outcome.drawn);
  EXPECT_EQ("", outcome.console);
  EXPECT_EQ(kTodayLine, fs.files["murel.nfo"]);
  EXPECT_TRUE(isEmpty(outcome.rows[13]));
}

// A history that cannot take the day's line draws nothing and says why. The
// message names the program differently on a first run and on a later one;
// both wordings are kept.
TEST(UpdateHistory, HistoryThatCannotBeAppendedToDrawsNothing) {
  const struct {
    const char* why;
    std::optional<std::string> before;  // none: the first run
    const char* console;
  } cases[] = {
      {"first run", std::nullopt,
       "Error opening Murel.NFO, for append.\n"
       "Murel will not generate any graph information\n"
       "murel.nfo: Permission denied\n"},
      {"existing history", line("20261208", 1, 2, 3),
       "Error opening Murel.NFO, for append.\n"
       "Murel/2 will not generate any graph information\n"
       "murel.nfo: Permission denied\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    FakeFileSystem fs;
    if (c.before) {
      fs.files["murel.nfo"] = *c.before;
    }
    // The failure is put on murel.nfo itself, so the append fails. On a first run this means no
    // file is ever created, and an existing history is left byte for byte as it was.
    fs.failCreate.insert("murel.nfo");
    const Outcome outcome = update(fs);
    EXPECT_FALSE(outcome.drawn);
    EXPECT_FALSE(outcome.written);
    EXPECT_EQ(c.console, outcome.console);
    if (c.before) {
      EXPECT_EQ(*c.before, fs.files["murel.nfo"]);
    } else {
      EXPECT_EQ(0u, fs.files.count("murel.nfo"));
    }
  }
}

TEST(UpdateHistory, NextDayAppendsAndFillsTheNewestRow) {
  FakeFileSystem fs;
  fs.files["murel.nfo"] = line("20261203", 700, 900, 400);
  fs.modified["murel.nfo"] = {2026, 12, 9};
  // Growth over the one older line: calls 431 - 400 = 31 and upload 950 - 700 = 250. Download fell
  // from 900 to 880, so growth() gives 0 rather than a wrapped value.
  const Outcome outcome = update(fs, {5, 431, 950, 880});
  EXPECT_TRUE(outcome.drawn);
  EXPECT_EQ("", outcome.console);
  EXPECT_EQ(line("20261203", 700, 900, 400) + kTodayLine,
            fs.files["murel.nfo"]);
  EXPECT_EQ("Dec 09", outcome.rows[13].label);
  EXPECT_EQ(31u, outcome.rows[13].calls);
  EXPECT_EQ(250u, outcome.rows[13].uploadKb);
  EXPECT_EQ(0u, outcome.rows[13].downloadKb);  // went down from 900 to 880
  for (std::size_t r = 0; r < 13; ++r) {
    EXPECT_TRUE(isEmpty(outcome.rows[r])) << r;
  }
}

TEST(UpdateHistory, AppendsUnlessTheFileChangedOnTheSameDate) {
  const struct {
    Date modified;
    bool appends;
  } cases[] = {
      {{2026, 12, 10}, false},
      {{2026, 11, 10}, true},  // same day of the month, a month earlier
      {{2025, 12, 10}, true},
      {{2026, 12, 9}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.modified.year << '-' << c.modified.month);
    FakeFileSystem fs;
    const std::string old =
        line("20261107", 1, 2, 3) + line("20261108", 5, 6, 7);
    fs.files["murel.nfo"] = old;
    fs.modified["murel.nfo"] = c.modified;
    const Outcome outcome = update(fs);
    EXPECT_TRUE(outcome.drawn);
    EXPECT_EQ(c.appends ? "" : "\t\t\tDid not update NFO file!\n",
              outcome.console);
    EXPECT_EQ(c.appends ? old + kTodayLine : old, fs.files["murel.nfo"]);
    // With no append, the newest entry is the old second line, so row 13 holds its growth over the
    // first line and carries that line's label.
    EXPECT_EQ(c.appends ? "Dec 09" : "Nov 08", outcome.rows[13].label);
  }
}

TEST(UpdateHistory, KeepsTheNewestFifteenLinesAndFillsEveryRow) {
  // Day i of the old history falls on 2026-01-01 + (i - 1) in 28-day months.
  auto dayLine = [](unsigned i) {
    const unsigned month = 1 + (i - 1) / 28;
    const unsigned day = 1 + (i - 1) % 28;
    const std::string date = "2026" + std::string(month < 10 ? "0" : "") +
                             std::to_string(month) + (day < 10 ? "0" : "") +
                             std::to_string(day);
    return line(date, i * 10, i * 100, i);
  };
  FakeFileSystem fs;
  std::string old;
  for (unsigned i = 1; i <= 40; ++i) {
    old += dayLine(i);
  }
  fs.files["murel.nfo"] = old;
  // The kept lines are old days 27 to 40 plus this run's line. Row 0 is the growth of day 28 over
  // day 27: month 1 + 27/28 = 1 and day 1 + 27%28 = 28 give "Jan 28". Day 40 gives month 2 and day
  // 12. Today's totals of 41, 410 and 4100 follow day 40's 40, 400 and 4000, so every row grows by
  // 1, 10 and 100.
  const Outcome outcome = update(fs, {1, 41, 410, 4100});
  EXPECT_TRUE(outcome.drawn);
  std::string expected;
  for (unsigned i = 27; i <= 40; ++i) {
    expected += dayLine(i);
  }
  EXPECT_EQ(expected + line(kRunDate, 410, 4100, 41), fs.files["murel.nfo"]);
  EXPECT_EQ("Jan 28", outcome.rows[0].label);
  EXPECT_EQ("Feb 12", outcome.rows[12].label);
  EXPECT_EQ("Dec 09", outcome.rows[13].label);
  for (const GraphRow& row : outcome.rows) {
    EXPECT_EQ(1u, row.calls);
    EXPECT_EQ(10u, row.uploadKb);
    EXPECT_EQ(100u, row.downloadKb);
  }
}

TEST(UpdateHistory, RewritesLooselySpacedLinesInTheStandardLayout) {
  FakeFileSystem fs;
  fs.files["murel.nfo"] =
      "20261207 1 2 3\n"
      "  20261208\t\t10   20\n30\n\n"
      "20261209    4294967295  0000000000000000000000007  30  \x1a"
      "garbage after the end of the text";
  // Setting the date to kToday stops the append, so only these three groups are read. The test
  // expects reading to stop at the \x1a character, so the text after it forms no group.
  fs.modified["murel.nfo"] = kToday;
  const Outcome outcome = update(fs);
  EXPECT_TRUE(outcome.drawn);
  EXPECT_EQ(line("20261207", 1, 2, 3) + line("20261208", 10, 20, 30) +
                line("20261209", 4294967295u, 7, 30),
            fs.files["murel.nfo"]);
  // Growth from 10 to 4294967295 is 4294967285. Download falls from 20 to 7, giving 0. Calls stay
  // at 30, giving 0. In row 12, calls grow from 3 to 30, giving 27.
  EXPECT_EQ(4294967285u, outcome.rows[13].uploadKb);
  EXPECT_EQ(0u, outcome.rows[13].downloadKb);
  EXPECT_EQ(0u, outcome.rows[13].calls);
  EXPECT_EQ(27u, outcome.rows[12].calls);
}

TEST(UpdateHistory, MonthsWithoutANameAreLabelledErr) {
  // monthNumber reads characters 5 and 6 as atoi would: "-1" gives -1 and "13" gives 13, both
  // outside 1-12 and so "Err"; "+5" gives May; "ab" gives 0; "1x" stops at the x and gives 1. The
  // day is always characters 7 and 8.
  const std::pair<const char*, const char*> cases[] = {
      {"20260004", "Err 04"}, {"20261304", "Err 04"}, {"2026-104", "Err 04"},
      {"2026+504", "May 04"}, {"2026ab07", "Err 07"}, {"20261x31", "Jan 31"},
  };
  for (const auto& [date, label] : cases) {
    SCOPED_TRACE(date);
    FakeFileSystem fs;
    fs.files["murel.nfo"] = line("20261101", 1, 1, 1) + line(date, 2, 2, 2);
    fs.modified["murel.nfo"] = kToday;
    const Outcome outcome = update(fs);
    EXPECT_EQ(label, outcome.rows[13].label);
  }
}

TEST(UpdateHistory, UnreadableGroupLeavesTheFileUntrimmed) {
  const struct {
    const char* bad;
    const char* why;
    int line;
  } cases[] = {
      {"2026120 1 2 3\n", "7-character date", 17},
      {"202612055 1 2 3\n", "9-character date", 17},
      {"20261205 1 2x 3\n", "not a number", 17},
      {"20261205 1 -2 3\n", "signed", 17},
      {"20261205 1 4294967296 3\n", "over 32 bits", 17},
      // The next line's date becomes the missing value; its first counter
      // is then taken for a date.
      {"20261205 1 2\n", "three values", 18},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    FakeFileSystem fs;
    std::string old;
    for (int i = 0; i < 16; ++i) {
      old += line("20261101", 1, 1, 1);
    }
    old += c.bad;
    old += line("20261102", 2, 2, 2);
    fs.files["murel.nfo"] = old;
    const Outcome outcome = update(fs);
    EXPECT_FALSE(outcome.drawn);
    EXPECT_EQ("\tCannot read line " + std::to_string(c.line) +
                  " of murel.nfo; the file was left untrimmed.\n",
              outcome.console);
    // The run's line was appended before reading, and a malformed group stops the rewrite, so the
    // file is the old text plus that one line.
    EXPECT_EQ(old + kTodayLine, fs.files["murel.nfo"]);
    EXPECT_TRUE(isEmpty(outcome.rows[13]));
  }
}

// Read on a day it already has its line, a history without two whole days
// gives no difference to draw. What becomes of the file depends on what
// could be read of it.
TEST(UpdateHistory, HistoryWithoutTwoWholeDaysIsNotDrawn) {
  const std::string sameDay = "\t\t\tDid not update NFO file!\n";
  const struct {
    const char* why;
    std::string before;
    std::string after;
    std::string console;
  } cases[] = {
      // Rewriting only the first day would drop the cut-off line.
      {"incomplete last group", line("20261107", 1, 2, 3) + "20261108 4 5",
       line("20261107", 1, 2, 3) + "20261108 4 5",
       sameDay +
           "\tCannot read line 2 of murel.nfo; the file was left untrimmed.\n"},
      {"no group at all", " \r\n\n", " \r\n\n", sameDay},
      {"single entry", "20261208 1 2 3\n", line("20261208", 1, 2, 3), sameDay},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    FakeFileSystem fs;
    fs.files["murel.nfo"] = c.before;
    fs.modified["murel.nfo"] = kToday;
    const Outcome outcome = update(fs);
    EXPECT_FALSE(outcome.drawn);
    EXPECT_EQ(c.console, outcome.console);
    EXPECT_EQ(c.after, fs.files["murel.nfo"]);
  }
}

// A disk fault while a full history is trimmed leaves every line in place,
// today's included. A failed rewrite still draws from what was read; a
// failed read cannot know what it missed and draws nothing.
TEST(UpdateHistory, DiskFaultWhileTrimmingKeepsEveryLine) {
  const struct {
    const char* why;
    void (*breakDisk)(FakeFileSystem&);
    bool drawn;
    const char* console;
    const char* oldestRow;  // "" when nothing is drawn
    const char* newestRow;
  } cases[] = {
      {"temporary file cannot be created",
       [](FakeFileSystem& fs) { fs.failCreate.insert("murel.$$T"); }, true,
       "\tCannot open temporary file. Not enough space?\n"
       "\tMurel.NFO will not be correctly updated!\n"
       "murel.nfo: Permission denied\n",
       "Nov 13", "Dec 09"},
      {"temporary file cannot be written",
       [](FakeFileSystem& fs) {
         fs.failCommit.insert("murel.$$T");
         fs.failCommit.insert("murel.nfo");
       },
       true,
       "\tCannot open temporary file. Not enough space?\n"
       "\tMurel.NFO will not be correctly updated!\n"
       "murel.nfo: No space left on device\n",
       "Nov 13", "Dec 09"},
      {"history cannot be read",
       [](FakeFileSystem& fs) { fs.failRead.insert("murel.nfo"); }, false,
       "\tCannot read murel.nfo; the file was left untrimmed.\n"
       "murel.nfo: Input/output error\n",
       "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    FakeFileSystem fs;
    std::string old;
    // The 16 old days plus today's line make 17 entries. Only the newest 15 (day 12 to today) are
    // read into rows, so the oldest row is the growth of day 13 over day 12, labelled "Nov 13".
    for (int day = 10; day < 26; ++day) {
      old += line("202611" + std::to_string(day), 1, 1, 1);
    }
    fs.files["murel.nfo"] = old;
    c.breakDisk(fs);
    const Outcome outcome = update(fs);
    EXPECT_EQ(c.drawn, outcome.drawn);
    EXPECT_FALSE(outcome.written);
    EXPECT_EQ(c.console, outcome.console);
    EXPECT_EQ(old + kTodayLine, fs.files["murel.nfo"]);
    EXPECT_EQ(c.oldestRow, outcome.rows[0].label);
    EXPECT_EQ(c.newestRow, outcome.rows[13].label);
  }
}

// Without the rewrite the graphs are still drawn from what was read, even a
// single day: empty rows, as a history that could not be trimmed gives.
TEST(UpdateHistory, FailedRewriteOfASingleDayStillDrawsEmptyGraphs) {
  FakeFileSystem fs;
  // An empty but existing history takes the append and reads back as one entry. With the temporary
  // file failing, drawGraphs is set, yet fillDailyRows finds no pair to compare, so every row
  // stays empty.
  fs.files["murel.nfo"] = "";
  fs.failCreate.insert("murel.$$T");
  const Outcome outcome = update(fs);
  EXPECT_TRUE(outcome.drawn);
  EXPECT_FALSE(outcome.written);
  EXPECT_EQ(kTodayLine, fs.files["murel.nfo"]);
  for (const GraphRow& row : outcome.rows) {
    EXPECT_TRUE(isEmpty(row));
  }
}

TEST(UpdateHistory, UsesTheHistoryWhateverTheCaseOfItsName) {
  FakeFileSystem fs;
  fs.files["MUREL.NFO"] = line("20261208", 1, 2, 3);
  const Outcome outcome = update(fs);
  EXPECT_TRUE(outcome.drawn);
  EXPECT_EQ(line("20261208", 1, 2, 3) + kTodayLine, fs.files["MUREL.NFO"]);
  // The uppercase name is found through the directory listing, so the line is appended there and
  // no lowercase twin is created.
  EXPECT_EQ(0u, fs.files.count("murel.nfo"));
}

}  // namespace
}  // namespace murel
