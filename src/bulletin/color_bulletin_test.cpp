#include "bulletin/color_bulletin.h"

#include <gtest/gtest.h>

namespace murel {
namespace {

std::string blanks(std::size_t count) {
  return std::string(count, ' ');
}

TEST(ColorPairRow, EntryBesideEmptyEntry) {
  std::string out;
  colorPairRow(out, {"Ann", 12}, {"", 0}, {0x4F, 0x4E}, 0x1E);
  EXPECT_EQ(
      "\x16\x01\x1e\xb3\x16\x01\x4f "
      "Ann" +
          blanks(26) + "\x16\x01\x4e" + blanks(5) + "12 \x16\x01\x1e\xba" +
          "\x16\x01\x4f " + blanks(21) + "\x16\x01\x4e" + blanks(15) +
          " \x16\x01\x1e\xb3\n",
      out);
}

TEST(ColorPanelCell, RuleRowAfterEmptyLeftCell) {
  constexpr ColorAttr kBorder = 0x1E;
  constexpr ColorAttr kLine2 = 0x1A;
  std::string out;
  colorLeftCell(out, {"", 0}, {kLine2, kLine2}, kBorder);
  colorPanelCell(out, '\xc7', kBorder, std::string(38, '\xc4'), '\xb4',
                 kBorder);
  EXPECT_EQ("\x16\x01\x1e\xb3\x16\x01\x1a " + blanks(29) + "\x16\x01\x1a" +
                blanks(7) + " \x16\x01\x1e" + "\xc7\x16\x01\x1e" +
                std::string(38, '\xc4') + "\x16\x01\x1e\xb4\n",
            out);
}

}  // namespace
}  // namespace murel
