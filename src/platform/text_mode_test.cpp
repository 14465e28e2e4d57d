/*
 * Tests the text-mode helpers: conversion of newlines to CRLF, planning an append behind
 * end-of-file bytes, and a line reader that drops carriage returns, stops at an end-of-file byte
 * and splits long lines.
 */
#include "platform/text_mode.h"

#include <gtest/gtest.h>

#include "platform/memory_input.h"

namespace murel {
namespace {

TEST(TextMode, WritesEveryNewlineAsCrLf) {
  EXPECT_EQ("a\r\n\r\nb\r\n", toTextMode("a\n\nb\n"));
  EXPECT_EQ("no newline", toTextMode("no newline"));
}

TEST(TextMode, AppendedLineStandsOnItsOwnAfterEndOfFileBytes) {
  // cutBytes counts the trailing end-of-file bytes dropped before the append. A CRLF goes first
  // only when the text left over lacks a line end, so "\x1a" alone leaves nothing to end.
  const struct {
    std::string_view tail;
    std::size_t cutBytes;
    std::string_view bytes;
  } cases[] = {
      {"", 0, "L\r\n"},          {"a\r\n", 0, "L\r\n"},
      {"a\r\n\x1a", 1, "L\r\n"}, {"a\r\n\x1a\x1a", 2, "L\r\n"},
      {"a", 0, "\r\nL\r\n"},     {"a\x1a", 1, "\r\nL\r\n"},
      {"\x1a", 1, "L\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    const TextAppend plan = planTextAppend(c.tail, "L\r\n");
    EXPECT_EQ(c.cutBytes, plan.cutBytes);
    EXPECT_EQ(c.bytes, plan.bytes);
  }
}

TEST(TextReader, DropsCarriageReturnsAndStopsAtEndOfFileByte) {
  MemoryInput file(std::string("ab\r\ncd\r\r\nef\x1agh", 14));
  TextReader reader(file);
  std::string line;
  std::vector<std::string> lines;
  while (reader.readLine(line, 80)) {
    lines.push_back(line);
  }
  // Lines keep their newline, and the piece before the end-of-file byte has none.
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
