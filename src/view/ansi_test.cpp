#include <gtest/gtest.h>

#include <random>

#include "view/ansi_reader.h"
#include "view/ansi_writer.h"
#include "view/avatar_reader.h"
#include "view/view_test_support.h"

namespace murel {
namespace {

namespace fs = std::filesystem;

// Every colour bulletin and graph file we can find: the hand-made ones and
// whatever the golden runs expect murel2 to write (its Murel.BBS and any
// GraphOut file, which opens with the same header line).
std::vector<fs::path> colourFiles() {
  std::vector<fs::path> files = {testdataFile("Murel.BBS"),
                                 testdataFile("GRAPHS.BBS")};
  const fs::path golden = fs::path(MUREL_SOURCE_DIR) / "tests" / "golden";
  std::error_code ec;
  for (fs::recursive_directory_iterator it(golden, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (!it->is_regular_file() ||
        it->path().parent_path().filename() != "expected") {
      continue;
    }
    if (it->path().filename() == "Murel.BBS" || readBinaryFile(it->path())
                                                    .starts_with("\x0f"
                                                                 "F")) {
      files.push_back(it->path());
    }
  }
  return files;
}

void expectRoundTrip(std::string_view avatar) {
  const Picture picture = readAvatar(avatar).picture();
  const std::string ansi = writeAnsi(picture, {"x", "20261209"});
  const ScreenReading back = readAnsi(ansi);
  EXPECT_TRUE(back.warnings.empty()) << back.warnings.front();
  const std::string difference = firstDifference(picture, back.picture());
  EXPECT_TRUE(difference.empty()) << difference;
}

TEST(AnsiRoundTrip, EveryColourFileGivesTheSameScreenBack) {
  const auto files = colourFiles();
  for (const auto& path : files) {
    SCOPED_TRACE(path.string());
    const std::string avatar = readBinaryFile(path);
    ASSERT_FALSE(avatar.empty());
    // murel2 writes nothing that the reader has to skip.
    const ScreenReading reading = readAvatar(avatar);
    EXPECT_TRUE(reading.warnings.empty()) << reading.warnings.front();
    expectRoundTrip(avatar);
  }
}

// Arbitrary streams of the bytes that matter (commands, wraps, blanks, full
// rows, page breaks) make screens no bulletin has.
TEST(AnsiRoundTrip, RandomAvatarStreams) {
  const std::string alphabet =
      "\x16\x01\x02\x03\x04\x05\x06\x07\x08\x19\x0c\x0f\n\r\t\b\x1b"
      "A \xdb\xc4\x80\xff";
  std::mt19937 random(20261209);
  for (int run = 0; run < 300; ++run) {
    std::string avatar;
    const int length = static_cast<int>(random() % 3000);
    for (int i = 0; i < length; ++i) {
      avatar += random() % 4 == 0 ? static_cast<char>(random() % 256)
                                  : alphabet[random() % alphabet.size()];
    }
    SCOPED_TRACE(run);
    expectRoundTrip(avatar);
  }
}

TEST(WriteAnsi, ColoursAsAnsiBbsSequences) {
  const std::pair<std::uint8_t, const char*> cases[] = {
      {0x07, "\x1b[0;37;40m"},   {0x1E, "\x1b[0;1;33;44m"},
      {0x4F, "\x1b[0;1;37;41m"}, {0x06, "\x1b[0;33;40m"},
      {0x2B, "\x1b[0;1;36;42m"}, {0xCE, "\x1b[0;1;5;33;41m"},
      {0x70, "\x1b[0;30;47m"},
  };
  for (const auto& [attr, sgr] : cases) {
    SCOPED_TRACE(static_cast<int>(attr));
    EXPECT_EQ(sgr, ansiBbsAttr(attr));
  }
}

TEST(WriteAnsi, CrLfLinesAndASauceRecordAtTheEnd) {
  const Picture picture =
      readAvatar(readBinaryFile(testdataFile("Murel.BBS"))).picture();
  const auto& pages = picture.pages;
  const std::string ansi = writeAnsi(picture, {"Murel.BBS", "20261209"});
  ASSERT_GT(ansi.size(), kSauceBytes + 1);
  const std::string text = ansi.substr(0, ansi.size() - kSauceBytes - 1);
  EXPECT_EQ('\x1a', ansi[text.size()]);
  EXPECT_TRUE(text.starts_with("\x1b[0m\x1b[2J\x1b[H"));
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      ASSERT_EQ('\r', text[i - 1]) << "at " << i;
    }
  }
  EXPECT_NE(std::string::npos, text.find("\xd5\xcd\xcd"));  // CP437 kept

  const std::string sauce = ansi.substr(ansi.size() - kSauceBytes);
  EXPECT_EQ("SAUCE00", sauce.substr(0, 7));
  EXPECT_EQ("Murel.BBS" + std::string(26, ' '), sauce.substr(7, 35));
  EXPECT_EQ(std::string(40, ' '), sauce.substr(42, 40));
  EXPECT_EQ("20261209", sauce.substr(82, 8));
  const auto byteAt = [&](std::size_t i) {
    return static_cast<unsigned>(static_cast<unsigned char>(sauce[i]));
  };
  EXPECT_EQ(text.size(),
            byteAt(90) | byteAt(91) << 8 | byteAt(92) << 16 | byteAt(93) << 24);
  EXPECT_EQ(1u, byteAt(94));                     // character data
  EXPECT_EQ(1u, byteAt(95));                     // ANSi
  EXPECT_EQ(80u, byteAt(96) | byteAt(97) << 8);  // columns
  EXPECT_EQ(lineCount(pages), byteAt(98) | byteAt(99) << 8);
  EXPECT_EQ(9u + 11u, lineCount(pages));
  EXPECT_EQ(std::string("IBM VGA\0", 8), sauce.substr(106, 8));
}

TEST(WriteAnsi, FullRowIsNotFollowedByALineEnd) {
  // A line end after column 80 is a blank line on some terminals and not on
  // others; the next row's first character wraps the same way on all.
  const Picture picture = readAvatar(std::string(80, 'x') + "\n\nB").picture();
  const std::string ansi = writeAnsi(picture, {});
  EXPECT_NE(std::string::npos,
            ansi.find(std::string(80, 'x') + " \r\nB\r\n\x1a"));
}

// Each sequence and control byte the reader knows, with the screen it
// leaves ("[1F]" marks an attribute, "\f" a new page).
TEST(ReadAnsi, EachSequenceAndControlByte) {
  using namespace std::string_literals;
  const std::pair<std::string, std::string> cases[] = {
      // SGR: bold, normal intensity, reset with and without a parameter.
      {"\x1b[1;31mA\x1b[22mB\x1b[mC", "[0C]A[04]B[07]C"},
      // Blink, its end, the default colours.
      {"\x1b[33;44;5mA\x1b[25;39;49mB", "[96]A[07]B"},
      // Reverse video swaps the colours, and colours set meanwhile land on
      // the swapped halves.
      {"\x1b[1;34;47m\x1b[7mA\x1b[32mB\x1b[27mC", "[1F]A[2F]B[7A]C"},
      // The bright foregrounds some editors write.
      {"\x1b[93mA", "[0E]A"},
      // Cursor forward, back, down, up; at the edges they stop.
      {"A\x1b[5CB\x1b[2DC", "A    CB"},
      {"A\x1b[BB\x1b[AC", "A C\n B"},
      {"\x1b[9DA\x1b[99CB", std::string("A").append(78, ' ') + "B"},
      // Position (H and f, 1-based, left-out parameters 1), next and
      // previous line, column, row.
      {"\x1b[3;4HX\x1b[1;1fY\x1b[;2HZ", "YZ\n\n   X"},
      {"AB\x1b[ECD\x1b[FE", "EB\nCD"},
      {"ABC\x1b[2GX\x1b[3dY", "AXC\n\n  Y"},
      // Save and restore, as ESC[s/ESC[u and ESC 7/ESC 8.
      {"AB\x1b[sCD\x1b[uE", "ABED"},
      {"AB\x1b"
       "7CD\x1b"
       "8E",
       "ABED"},
      // Clear line to the end (in the current colours), to the start, whole.
      {"\x1b[44mABCD\x1b[3D\x1b[K", "[17]A" + std::string(79, ' ')},
      {"ABCD\x1b[2D\x1b[1K", "   D"},
      {"AB\x1b[2KC", "  C"},
      // Clear screen to the end, to the start, whole (a new page).
      {"AB\nCD\nEF\x1b[2;2H\x1b[J", "AB\nC"},
      {"AB\nCD\nEF\x1b[2;1H\x1b[1J", "\n D\nEF"},
      {"A\x1b[2JB", "A\fB"},
      // Insert, delete and erase characters; insert and delete lines.
      {"ABCD\x1b[3D\x1b[2@", "A  BCD"},
      {"ABCD\x1b[3D\x1b[2P", "AD"},
      {"ABCD\x1b[3D\x1b[2X", "A  D"},
      {"A\nB\x1b[A\x1b[L", "\nA\nB"},
      {"A\nB\nC\x1b[2A\x1b[M", "B\nC"},
      // Line ends (a line feed also returns), tab.
      {"A\r\nB\rC\nD", "A\nC\nD"},
      {"\tA\tB", "        A       B"},
      // Every other byte below 0x20 is a CP437 glyph, as art viewers draw
      // it: the row does not shift. NUL is a blank.
      {"\x01\x03\x07\x08\x0c\x10\x15\x18\x19\x1c\x1f|",
       "\x01\x03\x07\x08\x0c\x10\x15\x18\x19\x1c\x1f|"},
      {"A\0B"s, "A B"},
      // The end of the text.
      {"A\x1a"
       "B",
       "A"},
      // Private modes with nothing to show: wrap on, cursor hidden; a
      // question to the terminal.
      {"\x1b[?7h\x1b[?25lA\x1b[6n", "A"},
      // Deferred wrap: a full line and its line end take one line.
      {std::string(80, 'x') + "\r\nB", std::string(80, 'x') + "\nB"},
  };
  for (const auto& [input, screen] : cases) {
    SCOPED_TRACE(::testing::PrintToString(input));
    const ScreenReading reading = readAnsi(input);
    EXPECT_TRUE(reading.warnings.empty()) << reading.warnings.front();
    EXPECT_EQ(screen, screenText(reading.screen.pages()));
    EXPECT_FALSE(reading.iceColors);
  }
}

// The SAUCE record: the width to wrap at, the iCE flag that makes SGR 5 a
// bright background, and its own bytes (and comments) never shown.
TEST(ReadAnsi, SauceWidthAndIceColours) {
  const ScreenReading narrow = readAnsi(withSauce(std::string(41, 'x'), 40, 0));
  EXPECT_EQ(40, narrow.picture().columns);
  EXPECT_EQ(std::string(40, 'x') + "\nx", screenText(narrow.screen.pages()));

  const ScreenReading ice = readAnsi(withSauce("\x1b[5;44mA", 80, 1));
  EXPECT_TRUE(ice.warnings.empty());
  EXPECT_TRUE(ice.picture().iceColors);
  EXPECT_EQ("[97]A", screenText(ice.screen.pages()));
  EXPECT_FALSE(readAnsi(withSauce("\x1b[5mA", 80, 0)).iceColors);
  // The terminals' own switch does the same without a record.
  EXPECT_TRUE(readAnsi("\x1b[?33h\x1b[5mA").iceColors);

  // No end-of-file byte before the record, and a comment block.
  std::string comment = "COMNT" + std::string(64, 'c');
  std::string file = withSauce("AB", 80, 0);
  file.erase(2, 1);
  file.insert(2, comment);
  file[file.size() - 128 + 104] = 1;
  const ScreenReading bare = readAnsi(file);
  EXPECT_EQ("AB", screenText(bare.screen.pages()));

  const ScreenReading wide = readAnsi(withSauce("A", 1000, 0));
  EXPECT_EQ(kMaxColumns, wide.picture().columns);
  ASSERT_EQ(1u, wide.warnings.size());
  EXPECT_NE(std::string::npos, wide.warnings[0].find("SAUCE width 1000"));
}

TEST(ReadAnsi, SkipsWhatItDoesNotKnowWithAWarning) {
  const std::pair<std::string, std::string> cases[] = {
      {"\x1b[?1hA", "ANSI sequence ?...h"},
      {"\x1b(BA", "escape sequence without ["},
      {"\x1b[12zA", "ending in z"},
      {"\x1b[38;2;9;9;9mA", "colour code 38"},
      {"\x1b[0 DA", "ending in D"},
      {"\x1b[1\nA", "cut short"},
      {"A\x1b[1", "cut short"},
      {"A\x1b", "ESC at the end"},
  };
  for (const auto& [input, warning] : cases) {
    SCOPED_TRACE(::testing::PrintToString(input));
    const ScreenReading reading = readAnsi(input);
    ASSERT_FALSE(reading.warnings.empty());
    EXPECT_NE(std::string::npos, reading.warnings[0].find(warning))
        << reading.warnings[0];
    const std::string text = screenText(reading.screen.pages());
    EXPECT_NE(std::string::npos, text.find('A')) << text;
    // Nothing of a sequence shows as text.
    EXPECT_EQ(std::string::npos, text.find_first_of("[(0123456789;?")) << text;
  }
}

// What the writer makes of a picture the ANSI reader gave it: glyphs below
// 0x20, iCE, another width, all kept by the round trip and the record.
TEST(WriteAnsi, KeepsGlyphsWidthAndIce) {
  const ScreenReading reading = readAnsi(
      withSauce("\x01\x10\x1f\x1b[5;41m" + std::string(45, 'w'), 132, 1));
  const Picture picture = reading.picture();
  const std::string ansi = writeAnsi(picture, {"t", ""});
  const std::string sauce = ansi.substr(ansi.size() - kSauceBytes);
  EXPECT_EQ(132, static_cast<unsigned char>(sauce[96]));
  EXPECT_EQ(1, sauce[105]);
  const std::string difference =
      firstDifference(picture, readAnsi(ansi).picture());
  EXPECT_TRUE(difference.empty()) << difference;
}

TEST(WriteAnsi, ContinuousPagesOneUnderAnother) {
  const Picture picture = readAvatar(
                              "A\x0c"
                              "B\x0c" +
                              std::string(80, 'x') +
                              "\x0c"
                              "C")
                              .picture();
  ASSERT_EQ(4u, picture.pages.size());
  const std::string ansi = writeAnsi(picture, {}, AnsiPages::oneUnderAnother);
  EXPECT_EQ(std::string::npos, ansi.find("\x1b[2J"));
  const std::string sauce = ansi.substr(ansi.size() - kSauceBytes);
  EXPECT_EQ(7, sauce[98]);  // four rows and three between the pages
  const ScreenReading back = readAnsi(ansi);
  EXPECT_EQ("A\n\n[03]B\n\n[03]" + std::string(80, 'x') + "\n\n[03]C",
            screenText(back.screen.pages()));
}

}  // namespace
}  // namespace murel
