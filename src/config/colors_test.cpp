/*
 * Checks the lookup of colour names, and, through parseConfig, the attribute byte that each colour
 * key line stores in Settings.
 */
#include "config/colors.h"

#include <gtest/gtest.h>

#include "config/config_file.h"

namespace murel {
namespace {

TEST(ColorNumber, MatchesWholeNamesIgnoringCase) {
  EXPECT_EQ(7, colorNumber("gray"));
  EXPECT_EQ(7, colorNumber("GRAY"));
  EXPECT_EQ(7, colorNumber("grey"));
  EXPECT_EQ(0, colorNumber("Black"));
  EXPECT_EQ(13, colorNumber("lightmagenta"));
  EXPECT_EQ(15, colorNumber("white"));
  // darkgrey fails because only the bare word Grey has an alias, and yel fails because a prefix
  // does not match.
  EXPECT_EQ(kNoColor, colorNumber("darkgrey"));
  EXPECT_EQ(kNoColor, colorNumber("yel"));
}

// Worked sums: yellow red blink gives 14 + 4*16 + 0x80 = 0xCE. pink blue gives 0xFF + 0x10, which
// wraps to 0x0F. gray lightblue gives 7 + 9*16 = 0x97, and adding Blink wraps that to 0x17.
TEST(ColorKeys, StoreTheAttributeInByteArithmetic) {
  const struct {
    const char* line;
    ColorAttr Settings::*field;
    ColorAttr attr;
  } cases[] = {
      {"Border=yellow blue", &Settings::borderColor, 0x1E},
      {"Heading=lightcyan/green", &Settings::headingColor, 0x2B},
      {"Num = yellow red blink", &Settings::numColor, 0xCE},
      {"Name=WHITE", &Settings::nameColor, 0x0F},
      {"Border=grey blue", &Settings::borderColor, 0x17},
      {"Border=gray/lightblue", &Settings::borderColor, 0x97},
      {"Border=gray lightblue Blink", &Settings::borderColor, 0x17},
      {"Line2=black black", &Settings::line2Color, 0x00},
      {"Line1=black black", &Settings::line1Color, 0x1B},
      {"Line1=white red", &Settings::line1Color, 0x4F},
      {"Border=pink blue", &Settings::borderColor, 0x0F},
      {"Border=yellow pink", &Settings::borderColor, 0xFE},
      {"Border=yellow blue bright", &Settings::borderColor, 0x1E},
      {"Border=yellow blue blink extra", &Settings::borderColor, 0x9E},
      {"Border", &Settings::borderColor, 0x1E},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Each line is parsed as a one-line file, and the pointer to member reads back the field that
    // the key sets.
    EXPECT_EQ(c.attr, parseConfig(std::string(c.line) + "\n").*c.field);
  }
}

}  // namespace
}  // namespace murel
