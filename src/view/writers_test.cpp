#include <gtest/gtest.h>

#include "view/avatar_reader.h"
#include "view/html_writer.h"
#include "view/terminal_writer.h"
#include "view/view_test_support.h"

namespace murel {
namespace {

TEST(WriteTerminal, Utf8GlyphsColoursAndPageBreaks) {
  const auto pages =
      readAvatar(
          "\x16\x01\x1e\xd5\xcd\x16\x01\x07 x\n\n\x16\x01\xce\x01\x0c"
          "\x16\x01\x07\x80 ")
          .screen.pages();
  EXPECT_EQ(
      "\x1b[0;93;44m\xe2\x95\x92\xe2\x95\x90\x1b[0;37;40m x\x1b[0m\n"
      "\n"
      "\x1b[0;37;40m\xc3\x87\x1b[0m\n",
      writeTerminal(pages));
}

TEST(WriteTerminal, BlinkAndDarkColours) {
  const auto pages = readAvatar(
                         "\x16\x01\xce"
                         "A\x16\x01\x16"
                         "B")
                         .screen.pages();
  EXPECT_EQ("\x1b[0;5;93;41mA\x1b[0;33;44mB\x1b[0m\n", writeTerminal(pages));
}

TEST(WriteHtml, StandalonePageWithPaletteAndGlyphs) {
  const auto pages = readAvatar(
                         "\x16\x01\x1e\xc9<&>\x16\x01\xceZ\x0c\x16\x01\x07"
                         "b")
                         .screen.pages();
  const std::string html = writeHtml(pages, "Murel <BBS>");
  EXPECT_TRUE(html.starts_with("<!DOCTYPE html>"));
  EXPECT_NE(std::string::npos, html.find("<meta charset=\"utf-8\">"));
  EXPECT_NE(std::string::npos, html.find("<title>Murel &lt;BBS&gt;</title>"));
  // Nothing is fetched from elsewhere.
  for (const char* outside : {"http", "src=", "<link", "url(", "@import"}) {
    EXPECT_EQ(std::string::npos, html.find(outside)) << outside;
  }
  for (int color = 0; color < 16; ++color) {
    EXPECT_NE(std::string::npos,
              html.find(".f" + std::to_string(color) +
                        "{color:" + std::string(pcColorHex(color)) + "}"));
  }
  EXPECT_EQ("#AA5500", pcColorHex(6));
  EXPECT_EQ("#5555FF", pcColorHex(9));
  EXPECT_NE(std::string::npos,
            html.find("<pre class=\"page\"><span class=\"f14 b1\">"
                      "\xe2\x95\x94&lt;&amp;&gt;</span>"
                      "<span class=\"f14 b4 k\">Z</span>"
                      "<span class=\"f7 b0\">" +
                      std::string(75, ' ') + "</span></pre>"));
  EXPECT_NE(std::string::npos,
            html.find("<pre class=\"page\"><span class=\"f7 b0\">b"));
}

// A file name from a DOS board is CP437, like the file: its bytes above
// 0x7F and below 0x20 would make the UTF-8 page invalid if copied as they
// are.
TEST(WriteHtml, TitleIsTheNameReadAsCp437) {
  const std::pair<std::string, std::string> cases[] = {
      {"Caf\x82 \x84\x94\x81.BBS", "Caf\u00e9 \u00e4\u00f6\u00fc.BBS"},
      {"\xc9\xcd\xbb<&>\xdb", "\u2554\u2550\u2557&lt;&amp;&gt;\u2588"},
      {"a\tb\x7f\xff", "a\u25cbb\u2302\u00a0"},
  };
  for (const auto& [name, title] : cases) {
    SCOPED_TRACE(::testing::PrintToString(name));
    const std::string html = writeHtml({}, name);
    EXPECT_NE(std::string::npos, html.find("<title>" + title + "</title>"));
  }
}

}  // namespace
}  // namespace murel
