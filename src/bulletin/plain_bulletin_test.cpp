#include "bulletin/plain_bulletin.h"

#include <gtest/gtest.h>

namespace murel {
namespace {

std::string blanks(std::size_t count) {
  return std::string(count, ' ');
}

// Rows as the whole bulletin holds them: the golden files show every row,
// these pin two rows' bytes where a fault would be easy to read.
TEST(PlainBulletin, EntryBesideEmptyEntryAndPanelTextBesideEmptyCell) {
  DisplayLists lists;
  lists.uploads[0] = {"Ann", 12};
  const std::string bulletin =
      writePlainBulletin(Settings{}, lists, computeTotals({1, 1, 0, 0}));
  EXPECT_NE(std::string::npos,
            bulletin.find("\xb3 Ann" + blanks(26) + blanks(5) + "12 \xba " +
                          blanks(29) + blanks(7) + " \xb3\n"));
  EXPECT_NE(std::string::npos, bulletin.find("\xb3 " + blanks(36) + " \xba" +
                                             "          Stats created for:" +
                                             blanks(10) + "\xb3\n"));
}

}  // namespace
}  // namespace murel
