/*
 * Exercises writeGraphs against a FakeFileSystem. draw() starts both bulletins with fixed text and
 * captures the console, so each test sees only what the graph phase appended or printed. only()
 * switches the three graphs, and plainLines() splits the appended plain text into lines for
 * position checks.
 */
#include "history/daily_graphs.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "fake_file_system.h"

namespace murel {
namespace {

using testing::FakeFileSystem;

const std::string kColorBefore = "colour bulletin so far";
const std::string kPlainBefore = "plain bulletin so far\n";

struct Drawn {
  bool ok = false;
  std::string console;
  Bulletins bulletins{kColorBefore, kPlainBefore};
};

Drawn draw(FakeFileSystem& fs, const Settings& settings,
           const DailyRows& rows) {
  Drawn drawn;
  std::ostringstream out;
  drawn.ok = writeGraphs(fs, out, settings, rows, drawn.bulletins);
  drawn.console = out.str();
  return drawn;
}

Settings only(bool calls, bool uploads, bool downloads) {
  Settings settings;
  settings.callGraph = calls;
  settings.upldGraph = uploads;
  settings.dnldGraph = downloads;
  return settings;
}

// The lines of what the graph phase added to the plain bulletin.
std::vector<std::string> plainLines(const Drawn& drawn) {
  std::vector<std::string> lines;
  std::istringstream text(drawn.bulletins.plain.substr(kPlainBefore.size()));
  for (std::string line; std::getline(text, line);) {
    lines.push_back(line);
  }
  return lines;
}

constexpr std::size_t kScaleLine = 20;  // title, heading, rules, 14 rows

// Zero data falls back to each graph's minimumMax of 10, 100 or 1000. 100000 stays in Kb because K
// needs more than 100000. 100001 switches to K, where the total is cut to 97 but the ticks are
// not.
TEST(WriteGraphs, ScaleRowFollowsTheLargestDay) {
  // The only graph switched on is the one drawn from `counter`.
  constexpr auto kCalls = &GraphRow::calls;
  constexpr auto kUploads = &GraphRow::uploadKb;
  constexpr auto kDownloads = &GraphRow::downloadKb;
  const struct {
    std::uint32_t GraphRow::*counter;
    std::uint32_t first;
    std::uint32_t second;
    const char* scale;
  } cases[] = {
      {kCalls, 0, 0,
       " Times       1      2      3      4      5      6      7      8      9"
       "      10 "},
      {kUploads, 0, 0,
       "  Kb        10     20     30     40     50     60     70     80     90"
       "     100 "},
      {kDownloads, 0, 0,
       "  Kb       100    200    300    400    500    600    700    800    900"
       "    1000 "},
      {kCalls, 14, 3,
       " Times       1      3      4      6      7      8     10     11     13"
       "      14 "},
      {kUploads, 100000, 0,
       "  Kb     10000  20000  30000  40000  50000  60000  70000  80000  90000"
       "  100000 "},
      {kUploads, 100001, 0,
       "  K        9.8   19.5   29.3   39.1   48.8   58.6   68.4   78.1   87.9"
       "    97.0 "},
      {kDownloads, 0, 150000,
       "  K       14.6   29.3   43.9   58.6   73.2   87.9  102.5  117.2  131.8"
       "   146.0 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    DailyRows rows{};
    rows[3].*c.counter = c.first;
    rows[9].*c.counter = c.second;
    FakeFileSystem fs;
    const Drawn drawn = draw(fs,
                             only(c.counter == kCalls, c.counter == kUploads,
                                  c.counter == kDownloads),
                             rows);
    const auto lines = plainLines(drawn);
    ASSERT_GT(lines.size(), kScaleLine);
    EXPECT_EQ(c.scale, lines[kScaleLine]);
  }
}

// 3 × 70 / 14 = 15. 2147483648 × 70 / 4294967295 is just over 35. 4294967294 × 70 / 4294967295 is
// just under 70, so it floors to 69.
TEST(WriteGraphs, BarLengthIsExactForAnyCounter) {
  const struct {
    std::uint32_t max;
    std::uint32_t other;
    std::size_t otherBar;
  } cases[] = {
      {14, 3, 15},
      {14, 0, 0},
      {4294967295u, 2147483648u, 35},  // counter * 70 needs 38 bits
      {4294967295u, 4294967294u, 69},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.other << " of " << c.max);
    DailyRows rows{};
    rows[13] = {"Dec 09", c.max, 0, 0};
    rows[0] = {"Nov 26", c.other, 0, 0};
    FakeFileSystem fs;
    const auto lines = plainLines(draw(fs, only(true, false, false), rows));
    ASSERT_GT(lines.size(), 18u);
    const std::string fullBar(70, '\xdc');
    EXPECT_EQ("Dec 09 \xb4" + fullBar + "\xb3", lines[18]);
    EXPECT_EQ("Nov 26 \xb4" + std::string(c.otherBar, '\xdc') +
                  std::string(70 - c.otherBar, ' ') + "\xb3",
              lines[5]);
    // Row 1 keeps an empty label, padded to seven spaces, and has no bar.
    EXPECT_EQ("       \xb4" + std::string(70, ' ') + "\xb3", lines[6]);
  }
}

// With calls off, the first heading is Uploads and the colour text ends in the Downloads trailer.
TEST(WriteGraphs, SwitchedOffGraphsAreLeftOut) {
  FakeFileSystem fs;
  const Drawn noCalls = draw(fs, only(false, true, true), DailyRows{});
  const auto lines = plainLines(noCalls);
  ASSERT_GT(lines.size(), 2u);
  EXPECT_EQ("\t\t        Uploads         ", lines[2]);
  EXPECT_EQ(std::string::npos, noCalls.bulletins.color.find("Calls"));
  EXPECT_TRUE(noCalls.bulletins.color.ends_with(
      "\x16\x01\x0f\n\n\x16\x01\x0f\x01\x0c"));

  // With only Calls drawn, the colour text ends with the Calls trailer after the scale row. The
  // plain text adds two line ends after the scale's own.
  const Drawn callsOnly = draw(fs, only(true, false, false), DailyRows{});
  EXPECT_EQ(std::string::npos, callsOnly.bulletins.plain.find("loads"));
  EXPECT_TRUE(
      callsOnly.bulletins.color.ends_with(" \n\x16\x01\x0f\n\n\x04\x0c"));
  EXPECT_TRUE(callsOnly.bulletins.plain.ends_with("      10 \n\n\n"));
}

// Even with nothing to draw, the GraphOut file is created and holds only the header for an empty
// OnExit. The colour bulletin still gets its footer line.
TEST(WriteGraphs, GraphOutWithEveryGraphOffHoldsOnlyItsHeader) {
  FakeFileSystem fs;
  Settings settings = only(false, false, false);
  settings.graphOut = "graphs.bbs";
  const Drawn drawn = draw(fs, settings, DailyRows{});
  EXPECT_TRUE(drawn.ok);
  EXPECT_EQ("Writing Graph portion\n", drawn.console);
  EXPECT_EQ(std::string("\x0f\x46\x20\x0c\x0b"), fs.files["graphs.bbs"]);
  EXPECT_EQ(kColorBefore + "\x0fSgraphs.bbs\n", drawn.bulletins.color);
  EXPECT_EQ(kPlainBefore, drawn.bulletins.plain);
}

// The same rows are drawn twice. The file's bytes after the header must equal what the colour
// bulletin gets without GraphOut, and the plain form is the same either way.
TEST(WriteGraphs, ColourFormGoesToGraphOutOrTheBulletin) {
  DailyRows rows{};
  rows[12] = {"Dec 08", 5, 700, 90};
  rows[13] = {"Dec 09", 7, 100, 900};
  Settings toFile;
  toFile.graphOut = "graphs.bbs";
  toFile.onExit = "menu";
  FakeFileSystem fs;
  const Drawn inFile = draw(fs, toFile, rows);
  const Drawn inBulletin = draw(fs, Settings{}, rows);

  const std::string header =
      "\x0f"
      "Fmenu \x0c\x0b";
  const std::string& file = fs.files["graphs.bbs"];
  ASSERT_TRUE(file.starts_with(header));
  EXPECT_EQ(kColorBefore + file.substr(header.size()),
            inBulletin.bulletins.color);
  EXPECT_EQ(inFile.bulletins.plain, inBulletin.bulletins.plain);
  EXPECT_EQ(kColorBefore + "\x0fSgraphs.bbs\n", inFile.bulletins.color);
}

// The fake refuses to create a file over a directory and reports "Permission denied", which is
// printed under the message. Neither bulletin changes.
TEST(WriteGraphs, GraphOutThatCannotBeCreatedDrawsNothing) {
  FakeFileSystem fs;
  fs.directories.insert("graphs");
  Settings settings;
  settings.graphOut = "graphs";
  const Drawn drawn = draw(fs, settings, DailyRows{});
  EXPECT_TRUE(drawn.ok);
  EXPECT_EQ(
      "Writing Graph portion\n"
      "\tUnable to open graphs (GraphOut), no graph written.\n"
      "\tgraphs: Permission denied\n",
      drawn.console);
  EXPECT_EQ(kColorBefore, drawn.bulletins.color);
  EXPECT_EQ(kPlainBefore, drawn.bulletins.plain);
}

// failCommit makes the commit fail. The run then fails and the fake keeps no graphs.bbs.
TEST(WriteGraphs, GraphOutThatCannotBeWrittenFailsTheRun) {
  FakeFileSystem fs;
  fs.failCommit.insert("graphs.bbs");
  Settings settings;
  settings.graphOut = "graphs.bbs";
  const Drawn drawn = draw(fs, settings, DailyRows{});
  EXPECT_FALSE(drawn.ok);
  EXPECT_EQ(
      "Writing Graph portion\n"
      "\tCouldn't write graphs.bbs (GraphOut): No space left on device\n"
      "\tThe previous graphs.bbs is left in place.\n",
      drawn.console);
  EXPECT_EQ(0u, fs.files.count("graphs.bbs"));
}

}  // namespace
}  // namespace murel
