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
  const std::vector<Page> pages = readAvatar(avatar).screen.pages();
  const std::string ansi = writeAnsi(pages, {"x", "20261209"});
  const ScreenReading back = readAnsi(ansi);
  EXPECT_TRUE(back.warnings.empty()) << back.warnings.front();
  const std::string difference = firstDifference(pages, back.screen.pages());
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
  const auto pages =
      readAvatar(readBinaryFile(testdataFile("Murel.BBS"))).screen.pages();
  const std::string ansi = writeAnsi(pages, {"Murel.BBS", "20261209"});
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
  const auto pages = readAvatar(std::string(80, 'x') + "\n\nB").screen.pages();
  const std::string ansi = writeAnsi(pages, {});
  EXPECT_NE(std::string::npos,
            ansi.find(std::string(80, 'x') + " \r\nB\r\n\x1a"));
}

TEST(ReadAnsi, SequencesOtherWritersUse) {
  const std::pair<std::string, std::string> cases[] = {
      {"\x1b[1;31mA\x1b[22mB\x1b[mC", "[0C]A[04]B[07]C"},
      {"\x1b[33;44;5mA\x1b[25;39;49mB", "[96]A[07]B"},
      {"A\x1b[5CB\x1b[2DC", "A    CB"},
      {"\x1b[3;4HX\x1b[1;1fY", "Y\n\n   X"},
      {"AB\x1b[sCD\x1b[uE", "ABED"},
      {"\x1b[44mABCD\x1b[3D\x1b[K", "[17]A" + std::string(79, ' ')},
      {"A\x1b[2JB", "A\fB"},
      {"A\x1b[BB\x1b[AC", "A C\n B"},
  };
  for (const auto& [input, screen] : cases) {
    SCOPED_TRACE(::testing::PrintToString(input));
    const ScreenReading reading = readAnsi(input);
    EXPECT_TRUE(reading.warnings.empty()) << reading.warnings.front();
    EXPECT_EQ(screen, screenText(reading.screen.pages()));
  }
}

TEST(ReadAnsi, SkipsWhatItDoesNotKnowWithAWarning) {
  const std::string cases[] = {"\x1b[?7hA",     "\x1bXA",    "\x1b[12zA",
                               "\x1b[38;5;9mA", "\x1b[1\nA", "A\x1b[1"};
  for (const auto& input : cases) {
    SCOPED_TRACE(::testing::PrintToString(input));
    const ScreenReading reading = readAnsi(input);
    EXPECT_FALSE(reading.warnings.empty());
    EXPECT_NE(std::string::npos, screenText(reading.screen.pages()).find('A'));
  }
}

}  // namespace
}  // namespace murel
