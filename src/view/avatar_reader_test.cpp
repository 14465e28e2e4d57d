#include "view/avatar_reader.h"

#include <gtest/gtest.h>

#include "view/view_test_support.h"

namespace murel {
namespace {

std::string played(std::string_view bytes) {
  const ScreenReading reading = readAvatar(bytes);
  EXPECT_TRUE(reading.warnings.empty()) << reading.warnings.front();
  return screenText(reading.screen.pages());
}

TEST(ReadAvatar, EachCommandAndControlByte) {
  using namespace std::string_literals;
  const std::pair<std::string, std::string> cases[] = {
      {"AB", "AB"},
      // ^V^A attr, kept whole: murel2 sets blinking colours this way.
      {"\x16\x01\x1e"
       "AB\x16\x01\x4f"
       "C",
       "[1E]AB[4F]C"},
      {"\x16\x01\xce"
       "A",
       "[CE]A"},
      // ^V^B blink on.
      {"\x16\x01\x1e\x16\x02"
       "A",
       "[9E]A"},
      // ^V^C up, ^V^D down, ^V^E left, ^V^F right.
      {"A\nB\x16\x03"
       "C",
       "AC\nB"},
      {"A\x16\x04"
       "B",
       "A\n B"},
      {"AB\x16\x05"
       "C",
       "AC"},
      {"A\x16\x06"
       "B",
       "A B"},
      {"\x16\x03\x16\x05"
       "A",
       "A"},
      // ^V^G clears to the end of the line in the current attribute.
      {"ABCD\x16\x05\x16\x05\x16\x01\x1e\x16\x07",
       "AB[1E]" + std::string(78, ' ')},
      // ^V^H row column, 1-based and clamped to the screen.
      {"\x16\x08\x02\x05"
       "X",
       "\n    X"},
      {"\x16\x08\x00\xff"
       "X"s,
       std::string(79, ' ') + "X"},
      // AVATAR/0+: ^V^I insert mode, ended by the next other command.
      {"AB\x16\x05\x16\x09XY\x16\x06Z", "AXYBZ"},
      // ^V^J and ^V^K scroll an area (lines, top, left, bottom, right).
      {"A\nB\nC\x16\x0a\x01\x01\x01\x03\x50", "B\nC"},
      {"AB\nCD\x16\x0b\x01\x01\x01\x02\x01", " B\nAD"},
      // ^V^L clears an area from the cursor (attribute, lines, columns)
      // and keeps the attribute; ^V^M fills one with a character.
      {"ABCD\nEFGH\x16\x08\x01\x02\x16\x0c\x1e\x02\x02X",
       "A[1E]X [07]D\nE[1E]  [07]H"},
      {"\x16\x0d\x1e\xb0\x02\x03", "[1E]\xb0\xb0\xb0\n[1E]\xb0\xb0\xb0"},
      // ^V^N deletes the character at the cursor.
      {"ABCD\x16\x05\x16\x05\x16\x05\x16\x0e", "ACD"},
      // ^V^Y repeats a pattern.
      {"\x16\x19\x02"
       "ab\x03",
       "ababab"},
      // ANSI sequences mixed in, as AVATAR terminals understand them too.
      {"\x16\x01\x1e"
       "A\x1b[0;1;32mB\x1b[2;1HC",
       "[1E]A[0A]B\n[0A]C"},
      // ^Y char count.
      {"\x19\xc4\x03", "\xc4\xc4\xc4"},
      {"A\x19\xc4\x00"
       "B"s,
       "AB"},
      // 0x0C clears the screen: a new page, cyan on black; not at the start.
      {"A\x0c"
       "B",
       "A\f[03]B"},
      {"\x0c"
       "A",
       "[03]A"},
      // The board's control lines and bytes show nothing.
      {"\x0f"
       "FMENU2 \x0c\x0b\x16\x01\x1e"
       "A",
       "[1E]A"},
      {"\x0f"
       "F \x0c\x0b"
       "A",
       "[03]A"},
      {"A\n\x0f"
       "SMENU2\nB",
       "A\nB"},
      {"A\x01\x04\x0b\x07"
       "B",
       "AB"},
      // Line ends, tabs, backspace and the end-of-text byte.
      {"A\r\nB\rC", "A\nC"},
      {"\tA\tB", "        A       B"},
      {"AB\bC", "AC"},
      {"A\x1a"
       "B",
       "A"},
      // Deferred wrap: a full line and its line end take one line.
      {std::string(80, 'x') + "\nB", std::string(80, 'x') + "\nB"},
      {std::string(81, 'x'), std::string(80, 'x') + "\nx"},
  };
  for (const auto& [input, screen] : cases) {
    SCOPED_TRACE(::testing::PrintToString(input));
    EXPECT_EQ(screen, played(input));
  }
}

TEST(ReadAvatar, SkipsWhatItDoesNotKnowWithAWarning) {
  const std::pair<std::string, std::string> cases[] = {
      {"\x16\x10"
       "A",
       "unknown AVATAR command ^V 0x10"},
      {"A\x16", "^V cut short"},
      {"A\x16\x01", "^V^A cut short"},
      {"A\x16\x08\x01", "^V^H cut short"},
      {"A\x19\xc4", "^Y cut short"},
      {"\x1b(BA", "escape sequence without ["},
      {"\x1c"
       "A",
       "control byte 0x1C"},
      {"\x16\x0d\x1e\x05\x01\x01"
       "A",
       "area of control byte 0x05"},
      {"A\x16\x19\x03"
       "ab",
       "^V^Y cut short"},
      {"\x0f"
       "1A",
       "control byte 0x0F"},
      {"\x19\n\x05"
       "A",
       "repeat of control byte 0x0A"},
  };
  for (const auto& [input, warning] : cases) {
    SCOPED_TRACE(::testing::PrintToString(input));
    const ScreenReading reading = readAvatar(input);
    ASSERT_EQ(1u, reading.warnings.size());
    EXPECT_NE(std::string::npos, reading.warnings[0].find(warning))
        << reading.warnings[0];
    const std::string text = screenText(reading.screen.pages());
    EXPECT_NE(std::string::npos, text.find('A')) << text;
  }
}

TEST(ReadAvatar, WarningsNameTheByteAndStopCounting) {
  const ScreenReading reading = readAvatar("AB\x1c" + std::string(30, '\x1c'));
  ASSERT_EQ(kMaxWarnings, reading.warnings.size());
  EXPECT_EQ("byte 2: control byte 0x1C skipped", reading.warnings[0]);
  EXPECT_EQ(31 - kMaxWarnings, reading.moreWarnings);
}

TEST(ReadAvatar, StopsAtTheLineCap) {
  std::string lines;
  for (int i = 0; i <= kMaxLines; ++i) {
    lines += "x\n";
  }
  const ScreenReading reading = readAvatar(lines);
  ASSERT_EQ(1u, reading.screen.pages().size());
  EXPECT_EQ(static_cast<std::size_t>(kMaxLines),
            reading.screen.pages()[0].rows.size());
  ASSERT_EQ(1u, reading.warnings.size());
  EXPECT_NE(std::string::npos, reading.warnings[0].find("more than 10000"));
}

TEST(ReadAvatar, HandMadeBulletinShowsBoxesColoursAndGraph) {
  const ScreenReading reading =
      readAvatar(readBinaryFile(testdataFile("Murel.BBS")));
  EXPECT_TRUE(reading.warnings.empty());
  const auto pages = reading.screen.pages();
  // The header line's clear screen opens page 1 without an empty page
  // before it; the section trailer and the graph trailer each start a page,
  // and the closing control line shows nothing after the last one.
  ASSERT_EQ(2u, pages.size());
  ASSERT_EQ(9u, pages[0].rows.size());
  const Row& top = pages[0].rows[0];
  EXPECT_EQ((Cell{0xD5, 0x1E}), top[0]);
  EXPECT_EQ((Cell{0xCB, 0x1E}), top[39]);
  EXPECT_EQ((Cell{0xB8, 0x1E}), top[78]);
  EXPECT_EQ(Cell{}, top[79]);
  const Row& ann = pages[0].rows[5];
  EXPECT_EQ((Cell{0xB3, 0x1E}), ann[0]);
  EXPECT_EQ((Cell{'A', 0x4F}), ann[2]);
  EXPECT_EQ((Cell{'2', 0x4E}), ann[37]);
  EXPECT_EQ((Cell{0xBA, 0x1E}), ann[39]);
  EXPECT_EQ((Cell{'3', 0x4E}), ann[73]);
  EXPECT_EQ((Cell{'0', 0x4E}), ann[76]);
  // Graph: two tabs, then the title in the border colour.
  const Row& title = pages[1].rows[0];
  EXPECT_EQ(Cell{}, title[15]);
  EXPECT_EQ((Cell{0xC4, 0x1E}), title[16]);
  const Row& fullBar = pages[1].rows[6];
  EXPECT_EQ((Cell{0xB4, 0x1E}), fullBar[7]);
  EXPECT_EQ((Cell{0xDC, 0x1B}), fullBar[8]);
  EXPECT_EQ((Cell{0xDC, 0x1B}), fullBar[77]);
  EXPECT_EQ((Cell{0xB3, 0x1E}), fullBar[78]);
}

}  // namespace
}  // namespace murel
