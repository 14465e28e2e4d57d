// The commented sample configuration that is installed beside the man
// pages: as shipped it must leave every default in place, and each setting
// it shows commented out must read as it says once the ";" is removed.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

#include "config/config_file.h"
#include "view/view_test_support.h"

namespace murel {
namespace {

std::string sampleText() {
  // The sample is read from MUREL_SOURCE_DIR, the file as it stands in the source tree.
  return readBinaryFile(std::filesystem::path(MUREL_SOURCE_DIR) / "doc" /
                        "Murel.Cfg.sample");
}

TEST(SampleConfig, AsShippedKeepsTheDefaults) {
  const std::string text = sampleText();
  // An empty text would parse to the defaults and pass every check below, so a missing file has to
  // fail here.
  ASSERT_FALSE(text.empty());
  const Settings sample = parseConfig(text);
  const Settings defaults;
  EXPECT_EQ(defaults.borderColor, sample.borderColor);
  EXPECT_EQ(defaults.headingColor, sample.headingColor);
  EXPECT_EQ(defaults.nameColor, sample.nameColor);
  EXPECT_EQ(defaults.numColor, sample.numColor);
  EXPECT_EQ(defaults.line1Color, sample.line1Color);
  EXPECT_EQ(defaults.line2Color, sample.line2Color);
  EXPECT_EQ(defaults.onExit, sample.onExit);
  EXPECT_EQ(defaults.graphOn, sample.graphOn);
  EXPECT_EQ(defaults.weeklyOn, sample.weeklyOn);
  EXPECT_EQ(defaults.monthlyOn, sample.monthlyOn);
  EXPECT_EQ(defaults.graphOut, sample.graphOut);
  EXPECT_EQ(defaults.omitCount, sample.omitCount);
  EXPECT_EQ(defaults.userName1, sample.userName1);
  // The three graph switches are checked to be true directly rather than compared with the
  // defaults.
  EXPECT_TRUE(sample.callGraph && sample.upldGraph && sample.dnldGraph);
  EXPECT_EQ(defaults.graphChar1, sample.graphChar1);
}

TEST(SampleConfig, EveryCommentedSettingReadsAsDocumented) {
  std::string text;
  std::istringstream lines(sampleText());
  for (std::string line; std::getline(lines, line);) {
    // Only lines where ";" is followed straight by a letter are uncommented, so prose lines such
    // as "; text" keep their ";" and stay comments.
    if (line.size() > 1 && line[0] == ';' && std::isalpha(line[1])) {
      line.erase(0, 1);
    }
    text += line + "\n";
  }
  const Settings sample = parseConfig(text);
  EXPECT_EQ("MENU2", sample.onExit);
  // The twelve leading spaces are part of the value and are kept.
  EXPECT_EQ(std::string(12, ' ') + "Night Owl BBS", sample.userName1);
  EXPECT_EQ(1, sample.omitCount);
  EXPECT_EQ("Sam Example", sample.omitList[0]);
  EXPECT_TRUE(sample.graphOn);
  EXPECT_TRUE(sample.weeklyOn && sample.monthlyOn);
  EXPECT_EQ("MURELGR.BBS", sample.graphOut);
  EXPECT_EQ('#', sample.graphChar1);
  EXPECT_EQ('#', sample.graphChar3);
  EXPECT_FALSE(sample.callGraph || sample.upldGraph || sample.dnldGraph);
}

}  // namespace
}  // namespace murel
