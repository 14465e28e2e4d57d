#include "bulletin/color_bulletin.h"

#include <gtest/gtest.h>

namespace murel {
namespace {

std::string blanks(std::size_t count) {
  return std::string(count, ' ');
}

// Rows as the whole bulletin holds them, with the default colours: the
// golden files show every row, these pin two rows' bytes where a fault
// would be easy to read.
TEST(ColorBulletin, EntryBesideEmptyEntryAndRuleBesideEmptyCell) {
  DisplayLists lists;
  lists.uploads[0] = {"Ann", 12};
  const std::string bulletin =
      writeColorBulletin(Settings{}, lists, computeTotals({1, 1, 0, 0}));
  const std::string pairRow =
      "\x16\x01\x1e\xb3\x16\x01\x4f "
      "Ann" +
      blanks(26) + "\x16\x01\x4e" + blanks(5) + "12 \x16\x01\x1e\xba" +
      "\x16\x01\x4f " + blanks(21) + "\x16\x01\x4e" + blanks(15) +
      " \x16\x01\x1e\xb3\n";
  // Row 4 of the CALLS section: an empty line-2 cell beside the panel rule.
  const std::string ruleRow = "\x16\x01\x1e\xb3\x16\x01\x1a " + blanks(29) +
                              "\x16\x01\x1a" + blanks(7) + " \x16\x01\x1e" +
                              "\xc7\x16\x01\x1e" + std::string(38, '\xc4') +
                              "\x16\x01\x1e\xb4\n";
  EXPECT_NE(std::string::npos, bulletin.find(pairRow));
  EXPECT_NE(std::string::npos, bulletin.find(ruleRow));
}

}  // namespace
}  // namespace murel
