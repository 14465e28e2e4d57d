// Whole bulletins compared byte for byte with expected files that
// tests/golden/bulletins/make_expected.py derives from each case.txt on its
// own. A case is a folder; its case.txt lists the lists, totals and settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board_files.h"
#include "bulletin/layout.h"
#include "platform/text_mode.h"
#include "testing.h"

namespace murel::testing {
namespace {

namespace fs = std::filesystem;

// Each subfolder here is one case, and its name becomes a parameter of the suite below.
const fs::path kCasesDir =
    fs::path(MUREL_SOURCE_DIR) / "tests" / "golden" / "bulletins";

// Everything one case.txt describes, handed to writeBulletins() as settings, lists and totals.
struct GoldenCase {
  Settings settings;
  DisplayLists lists;
  RunTotals totals;
};

// The first line is skipped, blank lines and lines starting with # are ignored, and every other
// line is a key, a space and its value; for example "upload 42 Ann" fills the next upload row with
// Ann and 42, and "border 1F" sets the border colour to 0x1F.
GoldenCase readCase(const fs::path& path) {
  GoldenCase c;
  // The next free row of each list: rows fill in the order their lines appear in the file.
  std::size_t uploads = 0;
  std::size_t downloads = 0;
  std::size_t calls = 0;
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
    // stoul reads the leading count and stops at the space; without a space, gap is npos, gap + 1
    // wraps to 0, and the whole value is taken as the name too.
    const auto entry = [&](DisplayList& list, std::size_t& row) {
      const auto gap = rest.find(' ');
      list.at(row++) = {unescape(rest.substr(gap + 1)),
                        static_cast<std::uint32_t>(std::stoul(rest))};
    };
    // Colour values are written in hex.
    const auto color = [&] {
      return static_cast<ColorAttr>(std::stoul(rest, nullptr, 16));
    };
    if (key == "upload") {
      entry(c.lists.uploads, uploads);
    } else if (key == "download") {
      entry(c.lists.downloads, downloads);
    } else if (key == "call") {
      entry(c.lists.calls, calls);
    } else if (key == "userCount") {
      c.totals.userCount = static_cast<std::uint32_t>(std::stoul(rest));
    } else if (key == "calls") {
      c.totals.calls = static_cast<std::uint32_t>(std::stoul(rest));
    } else if (key == "uploadKb") {
      c.totals.uploadKb = static_cast<std::uint32_t>(std::stoul(rest));
    } else if (key == "downloadKb") {
      c.totals.downloadKb = static_cast<std::uint32_t>(std::stoul(rest));
    } else if (key == "border") {
      c.settings.borderColor = color();
    } else if (key == "heading") {
      c.settings.headingColor = color();
    } else if (key == "name") {
      c.settings.nameColor = color();
    } else if (key == "num") {
      c.settings.numColor = color();
    } else if (key == "line1") {
      c.settings.line1Color = color();
    } else if (key == "line2") {
      c.settings.line2Color = color();
    } else if (key == "onExit") {
      c.settings.onExit = unescape(rest);
    } else if (key == "userName1") {
      c.settings.userName1 = unescape(rest);
    } else if (key == "userName2") {
      c.settings.userName2 = unescape(rest);
    } else {
      // Parsing goes on after an unknown key, so one run reports each of them.
      ADD_FAILURE() << path << ": unknown key " << key;
    }
  }
  return c;
}

class BulletinGolden : public ::testing::TestWithParam<std::string> {};

// Builds both bulletins from the case and compares each with its file under expected/.
TEST_P(BulletinGolden, MatchesExpectedFiles) {
  const fs::path dir = kCasesDir / GetParam();
  const GoldenCase c = readCase(dir / "case.txt");
  Bulletins bulletins = writeBulletins(c.settings, c.lists, c.totals);
  // A run without graphs closes Murel.BBS with the OnExit line, and
  // Murel.TXT goes to disk as text-mode bytes.
  if (!c.settings.onExit.empty()) {
    bulletins.color += footerLine(c.settings.onExit);
  }
  const std::pair<const char*, std::string> files[] = {
      {"Murel.BBS", bulletins.color},
      {"Murel.TXT", toTextMode(bulletins.plain)},
  };
  for (const auto& [name, actual] : files) {
    const fs::path expectedPath = dir / "expected" / name;
    // A missing expected file stops this case rather than comparing against nothing.
    ASSERT_TRUE(fs::exists(expectedPath)) << expectedPath;
    // The file's name is printed with any difference, since both files are checked in one loop.
    EXPECT_EQ("", byteDifference(readBytes(expectedPath), actual)) << name;
  }
}

// Each test instance is named after its case folder, so a failure points straight at it.
INSTANTIATE_TEST_SUITE_P(Cases, BulletinGolden,
                         ::testing::ValuesIn(caseNames(kCasesDir)),
                         [](const auto& param) { return param.param; });

}  // namespace
}  // namespace murel::testing
