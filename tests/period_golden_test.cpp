// Weekly On and Monthly On over several nights of the built program, each
// run at noon of the day after its figures (faketime), compared byte for
// byte with the files tests/golden/periods/make_expected.py derives from
// each case.txt on its own. A case is a folder; its case.txt lists the
// nights, each night's USER.BBS and what to check after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "board_files.h"
#include "child_process.h"
#include "graph_board.h"
#include "run/run_date.h"
#include "scratch_dir.h"
#include "testing.h"

namespace murel::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kCasesDir =
    fs::path(MUREL_SOURCE_DIR) / "tests" / "golden" / "periods";

struct Night {
  std::string date;
  std::string folder;  // under expected/
  std::uint8_t sizeCode = 12;
  std::string users;  // USER.BBS
  std::vector<std::vector<std::string>> spoils;
  std::vector<std::string> says;
  std::vector<std::string> checks;
};

struct PeriodCase {
  std::string config;  // Murel.Cfg
  std::vector<Night> nights;
};

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> list;
  for (std::string word; in >> word;) {
    list.push_back(word);
  }
  return list;
}

PeriodCase readCase(const fs::path& path) {
  PeriodCase c;
  std::map<std::string, int> runs;
  std::istringstream text(readBytes(path));
  std::string line;
  std::getline(text, line);  // what the case pins
  while (std::getline(text, line)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    const auto space = line.find(' ');
    const std::string key = line.substr(0, space);
    const std::string rest =
        space == std::string::npos ? "" : line.substr(space + 1);
    if (key == "config") {
      c.config += rest + "\r\n";
      continue;
    }
    if (key == "night") {
      Night night;
      night.date = rest;
      const int run = ++runs[rest];
      night.folder = run > 1 ? rest + "-" + std::to_string(run) : rest;
      c.nights.push_back(night);
      continue;
    }
    if (c.nights.empty()) {
      ADD_FAILURE() << path << ": " << key << " before the first night";
      continue;
    }
    Night& night = c.nights.back();
    if (key == "size") {
      night.sizeCode = static_cast<std::uint8_t>(std::stoi(rest));
    } else if (key == "user") {
      const auto w = words(rest);
      const std::string name = rest.substr(
          rest.find(' ', rest.find(' ', rest.find(' ') + 1) + 1) + 1);
      night.users += userRecord(
          unescape(name), static_cast<std::uint16_t>(std::stoul(w.at(0))),
          static_cast<std::uint32_t>(std::stoul(w.at(1))),
          static_cast<std::uint32_t>(std::stoul(w.at(2))), night.sizeCode);
    } else if (key == "spoil") {
      night.spoils.push_back(words(rest));
    } else if (key == "says") {
      night.says.push_back(unescape(rest) + "\n");
    } else if (key == "check") {
      const auto names = words(rest);
      night.checks.insert(night.checks.end(), names.begin(), names.end());
    } else {
      ADD_FAILURE() << path << ": unknown key " << key;
    }
  }
  return c;
}

// The day the program runs for the figures of `night`.
Date dayAfter(const std::string& night) {
  const Date date = parseCompactDate(night).value();
  for (const Date next : {Date{date.year, date.month, date.day + 1},
                          Date{date.year, date.month + 1, 1}}) {
    if (parseCompactDate(compactDate(next))) {
      return next;
    }
  }
  return {date.year + 1, 1, 1};
}

void spoil(const ScratchDir& dir, const std::vector<std::string>& how) {
  const std::string& name = how.at(0);
  if (how.at(1) == "remove") {
    fs::remove(dir.path() / name);
  } else if (how.at(1) == "garbage") {
    dir.write(name, "not a snapshot, only a few words of text\r\n");
  } else if (how.at(1) == "cut") {
    fs::resize_file(dir.path() / name, std::stoul(how.at(2)));
  } else {
    ADD_FAILURE() << "unknown spoil " << how.at(1);
  }
}

class PeriodGolden : public ::testing::TestWithParam<std::string> {};

TEST_P(PeriodGolden, NightAfterNightMatchesExpectedFiles) {
  const fs::path caseDir = kCasesDir / GetParam();
  const PeriodCase c = readCase(caseDir / "case.txt");
  ScratchDir dir;
  dir.write("Murel.Cfg", c.config);
  for (const Night& night : c.nights) {
    SCOPED_TRACE("night " + night.folder);
    for (const auto& how : night.spoils) {
      spoil(dir, how);
    }
    dir.write("USER.BBS", night.users);
    const ProgramResult result = runProgram(dir, dayAfter(night.date));
    ASSERT_EQ(0, result.exitCode) << result.out;
    for (const std::string& line : night.says) {
      EXPECT_NE(std::string::npos, result.out.find(line))
          << "missing: " << line << "in:\n"
          << result.out;
    }
    for (const std::string& name : night.checks) {
      SCOPED_TRACE(name);
      const fs::path expected = caseDir / "expected" / night.folder / name;
      ASSERT_TRUE(fs::exists(expected)) << expected;
      ASSERT_TRUE(dir.exists(name));
      const std::string want = readBytes(expected);
      const std::string got = dir.read(name);
      EXPECT_EQ("", byteDifference(want, got));
    }
    EXPECT_EQ(std::vector<std::string>{}, leftoverTemporaries(dir));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PeriodGolden,
                         ::testing::ValuesIn(caseNames(kCasesDir)),
                         [](const auto& param) { return param.param; });

// The periods add files; the bulletins, the history and the graphs of the
// night are the same bytes whether they are on or not.
TEST(PeriodProgram, MainOutputsAreTheSameWithThePeriodsOn) {
  ScratchDir without;
  writeGraphBoard(without);
  ScratchDir with;
  copyBoard(without, with);
  with.write("Murel.Cfg", readBytes(with.path() / "Murel.Cfg") +
                              "Weekly On\r\nMonthly On\r\n");
  // Two nights, so that the second has snapshots to count from.
  for (const Date& today : {kGraphBoardToday, Date{2031, 6, 16}}) {
    ASSERT_EQ(0, runProgram(without, today).exitCode);
    ASSERT_EQ(0, runProgram(with, today).exitCode);
    EXPECT_EQ(snapshot(without), snapshot(with));
    EXPECT_TRUE(with.exists("MurelWk.BBS"));
    EXPECT_TRUE(with.exists("MurelMo.TXT"));
  }
}

}  // namespace
}  // namespace murel::testing
