/*
 * Checks that the board file builders put each counter little-endian where its layout has it, for
 * a 180-byte short record, a 240-byte long one and a node statistics file.
 */
#include "board_files.h"

#include <gtest/gtest.h>

namespace murel::testing {
namespace {

TEST(BoardFiles, RecordsPutCountersWhereTheLayoutHasThem) {
  const std::string shortRecord = userRecord("Ann", 0x0102, 0x0304, 0x0506, 0);
  ASSERT_EQ(180u, shortRecord.size());
  EXPECT_EQ(std::string("Ann\0", 4), shortRecord.substr(0, 4));
  EXPECT_EQ("\x02\x01", shortRecord.substr(128, 2));
  EXPECT_EQ(std::string("\x04\x03\x06\x05"), shortRecord.substr(168, 4));

  const std::string longRecord = userRecord("Bo", 7, 0x01020304, 9);
  ASSERT_EQ(240u, longRecord.size());
  EXPECT_EQ('\x0c', longRecord[161]);
  EXPECT_EQ(std::string("\x04\x03\x02\x01\x09\0\0\0", 8),
            longRecord.substr(202, 8));
  EXPECT_EQ(100u, userRecord("x", 1, 1, 1, 5).size());

  const std::string node = nodeStats(10, 100, 300);
  ASSERT_EQ(25u, node.size());
  EXPECT_EQ('\x0a', node[1]);
  // 300 is 0x012C, so the download field at offset 17 starts with 0x2C and then 0x01.
  EXPECT_EQ(std::string("\x2c\x01", 2), node.substr(17, 2));
  EXPECT_EQ('\x64', node[21]);
}

}  // namespace
}  // namespace murel::testing
