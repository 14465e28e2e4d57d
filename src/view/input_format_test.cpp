#include "view/input_format.h"

#include <gtest/gtest.h>

#include "view/view_test_support.h"

namespace murel {
namespace {

std::string withSauceOfType(const std::string& text, char dataType,
                            char fileType) {
  std::string file = withSauce(text, 80, 0);
  file[file.size() - kSauceBytes + 94] = dataType;
  file[file.size() - kSauceBytes + 95] = fileType;
  return file;
}

TEST(DetectFormat, TellsAnsiFromAvatar) {
  using namespace std::string_literals;
  const auto ansi = InputFormat::ansi;
  const auto avatar = InputFormat::avatar;
  const std::pair<std::string, InputFormat> cases[] = {
      // murel2's own files.
      {readBinaryFile(testdataFile("Murel.BBS")), avatar},
      {readBinaryFile(testdataFile("GRAPHS.BBS")), avatar},
      // Escape sequences and no AVATAR command.
      {"\x1b[0;1;40;36mHello\r\n", ansi},
      // AVATAR commands, with or without ANSI mixed in; a ^V^A whose
      // attribute byte is 0x1A or 0x1B is no end of text nor escape.
      {"\x16\x01\x1e"
       "A\x1b[0mB",
       avatar},
      {"\x16\x01\x1a\x1b[1mA", avatar},
      {"\x16\x01\x1b[0mA", avatar},
      // Plain text is AVATAR; with picture bytes only art viewers draw, or
      // with a SAUCE record that says ANSi or ASCII, it is ANSI.
      {"Just text\r\n", avatar},
      {"", avatar},
      {"\x03 love \x0e\r\n", ansi},
      {withSauceOfType("plain\x16\x01\x1e", 1, 0), ansi},
      {withSauceOfType("\x16\x01\x1e", 1, 1), ansi},
      {withSauceOfType("\x1b[1mA", 1, 5), avatar},
      // A record of no particular type leaves it to the content.
      {withSauceOfType("\x1b[1mA", 0, 0), ansi},
      // Padding after the end of text is no binary.
      {"\x1b[1mA\x1a"s + std::string(100, '\0'), ansi},
      {"\x16\x01\x00"
       "A"s,
       avatar},
  };
  for (const auto& [file, format] : cases) {
    SCOPED_TRACE(::testing::PrintToString(file.substr(0, 40)));
    const FormatGuess guess = detectFormat(file);
    ASSERT_TRUE(guess.format.has_value()) << guess.reason;
    EXPECT_EQ(format, *guess.format);
  }
}

TEST(DetectFormat, RefusesWhatIsNeither) {
  using namespace std::string_literals;
  const std::pair<std::string, std::string> cases[] = {
      // A user file, an executable, a picture whose text ends early.
      {"Sam Example\0\0\0\0\x10\x27\0\0"s, "NUL bytes"},
      {"MZ\x90\0\x03\0\0\0"s, "NUL bytes"},
      {"\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s, "NUL bytes"},
      {"\x1b[1mA\0B"s, "NUL bytes"},
      {withSauceOfType("x", 1, 3), "RIPScript"},
      {withSauceOfType("x", 2, 0), "bitmap image data"},
      {withSauceOfType("x", 6, 0), "XBin data"},
  };
  for (const auto& [file, reason] : cases) {
    SCOPED_TRACE(::testing::PrintToString(file.substr(0, 40)));
    const FormatGuess guess = detectFormat(file);
    EXPECT_FALSE(guess.format.has_value());
    EXPECT_NE(std::string::npos, guess.reason.find(reason)) << guess.reason;
  }
}

}  // namespace
}  // namespace murel
