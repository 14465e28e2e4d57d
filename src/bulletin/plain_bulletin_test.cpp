#include "bulletin/plain_bulletin.h"

#include <gtest/gtest.h>

namespace murel {
namespace {

std::string blanks(std::size_t count) {
  return std::string(count, ' ');
}

TEST(PlainPairRow, EntryBesideEmptyEntry) {
  std::string out;
  plainPairRow(out, {"Ann", 12}, {"", 0});
  EXPECT_EQ("\xb3 Ann" + blanks(26) + blanks(5) + "12 \xba " + blanks(29) +
                blanks(7) + " \xb3\n",
            out);
}

TEST(PlainPanelCell, TextRowAfterEmptyLeftCell) {
  std::string out;
  plainLeftCell(out, {"", 0});
  plainPanelCell(out, '\xba', "          Stats created for:", '\xb3');
  EXPECT_EQ("\xb3 " + blanks(36) + " \xba" +
                "          Stats created for:" + blanks(10) + "\xb3\n",
            out);
}

}  // namespace
}  // namespace murel
