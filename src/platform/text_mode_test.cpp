#include "platform/text_mode.h"

#include <gtest/gtest.h>

#include "platform/memory_input.h"

namespace murel {
namespace {

TEST(TextMode, WritesEveryNewlineAsCrLf) {
  EXPECT_EQ("a\r\n\r\nb\r\n", toTextMode("a\n\nb\n"));
  EXPECT_EQ("no newline", toTextMode("no newline"));
}

TEST(TextReader, DropsCarriageReturnsAndStopsAtEndOfFileByte) {
  MemoryInput file(std::string("ab\r\ncd\r\r\nef\x1agh", 14));
  TextReader reader(file);
  std::string line;
  std::vector<std::string> lines;
  while (reader.readLine(line, 80)) {
    lines.push_back(line);
  }
  EXPECT_EQ((std::vector<std::string>{"ab\n", "cd\n", "ef"}), lines);
}

TEST(TextReader, SplitsLongLinesIntoPiecesAndCrossesBlockBoundaries) {
  const std::string text = std::string(100000, 'x') + "\n";
  MemoryInput file(text);
  TextReader reader(file);
  std::string line;
  std::size_t pieces = 0;
  std::size_t chars = 0;
  while (reader.readLine(line, 80)) {
    ++pieces;
    chars += line.size();
    EXPECT_LE(line.size(), 80u);
  }
  EXPECT_EQ(text.size(), chars);
  EXPECT_EQ(1251u, pieces);  // 1250 full pieces, then the last 0 + "\n"
}

}  // namespace
}  // namespace murel
