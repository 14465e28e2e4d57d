#include <gtest/gtest.h>

#include "view/ansi_reader.h"
#include "view/avatar_reader.h"
#include "view/html_writer.h"
#include "view/terminal_writer.h"
#include "view/view_test_support.h"

namespace murel {
namespace {

TEST(WriteTerminal, Utf8GlyphsColoursAndPageBreaks) {
  const Picture picture =
      readAvatar(
          "\x16\x01\x1e\xd5\xcd\x16\x01\x07 x\n\n\x16\x01\xce\x01\x0c"
          "\x16\x01\x07\x80 ")
          .picture();
  EXPECT_EQ(
      "\x1b[0;93;44m\xe2\x95\x92\xe2\x95\x90\x1b[0;37;40m x\x1b[0m\n"
      "\n"
      "\x1b[0;37;40m\xc3\x87\x1b[0m\n",
      writeTerminal(picture));
}

TEST(WriteTerminal, BlinkOrIceBackgroundAndGlyphsBelow0x20) {
  const Picture blink = readAvatar(
                            "\x16\x01\xce"
                            "A\x16\x01\x16"
                            "B")
                            .picture();
  EXPECT_EQ("\x1b[0;5;93;41mA\x1b[0;33;44mB\x1b[0m\n", writeTerminal(blink));
  const Picture ice =
      readAnsi(withSauce("\x1b[5;1;33;41m\x03", 80, 1)).picture();
  EXPECT_EQ("\x1b[0;93;101m\xe2\x99\xa5\x1b[0m\n", writeTerminal(ice));
}

// The HTML page's parts, from the text of one small picture.
class WriteHtmlTest : public ::testing::Test {
 protected:
  static bool has(const std::string& html, const std::string& part) {
    return html.find(part) != std::string::npos;
  }
};

TEST_F(WriteHtmlTest, StandalonePageWithTitleDateAndViewport) {
  const Picture picture = readAvatar("\x16\x01\x1e\xc9<&>").picture();
  const std::string html =
      writeHtml(picture, {"Murel <BBS> - board statistics", "20261209"});
  EXPECT_TRUE(html.starts_with("<!DOCTYPE html>"));
  EXPECT_TRUE(has(html, "<meta charset=\"utf-8\">"));
  EXPECT_TRUE(has(html,
                  "<meta name=\"viewport\" content=\"width=device-width, "
                  "initial-scale=1\">"));
  EXPECT_TRUE(has(html, "<meta name=\"date\" content=\"2026-12-09\">"));
  EXPECT_TRUE(has(html, "<title>Murel &lt;BBS&gt; - board statistics</title>"));
  EXPECT_TRUE(has(html, "<h1>Murel &lt;BBS&gt; - board statistics</h1>"));
  EXPECT_TRUE(has(html, "<time datetime=\"2026-12-09\">2026-12-09</time>"));
  // Nothing is fetched from elsewhere, and no script is needed.
  for (const char* outside :
       {"http", "src=", "<link", "url(", "@import", "<script"}) {
    EXPECT_FALSE(has(html, outside)) << outside;
  }
  EXPECT_FALSE(has(html, "href=\"") && !has(html, "href=\"#g"));
  EXPECT_EQ("#AA5500", pcColorHex(6));
  EXPECT_EQ("#5555FF", pcColorHex(9));
  for (int color = 0; color < 16; ++color) {
    EXPECT_TRUE(has(html, ".f" + std::to_string(color) +
                              "{fill:" + std::string(pcColorHex(color)) + "}"));
  }
  // Without a date, neither the line nor the meta.
  const std::string undated = writeHtml(picture, {"x", ""});
  EXPECT_FALSE(has(undated, "<time") || has(undated, "name=\"date\""));
}

TEST_F(WriteHtmlTest, CellsAsShapesAndTextRuns) {
  const Picture picture = readAvatar(
                              "\x16\x01\x1e\xc9<&>\x19\xdb\x03\x16\x01\xce"
                              "Z z\x16\x01\x07  b")
                              .picture();
  const std::string html = writeHtml(picture, {"t", ""});
  // 80 columns of 8 by 20 units, 10 by 25 CSS pixels at the most.
  EXPECT_TRUE(has(html,
                  "<svg class=\"page\" viewBox=\"0 0 640 20\" width=\"800\" "
                  "height=\"25\">"));
  // The backgrounds, a rectangle a run (black is the page's own).
  EXPECT_TRUE(has(html,
                  "<rect class=\"b1\" x=\"0\" y=\"0\" width=\"56\" "
                  "height=\"20\"/>\n<rect class=\"b4\" x=\"56\" y=\"0\" "
                  "width=\"24\" height=\"20\"/>"));
  // The box corner and the run of blocks drawn, from symbols.
  EXPECT_TRUE(has(html,
                  "<use class=\"f14\" href=\"#gC9\" x=\"0\" y=\"0\" "
                  "width=\"8\" height=\"20\"/>"));
  EXPECT_TRUE(has(html,
                  "<use class=\"f14\" href=\"#gDB\" x=\"32\" y=\"0\" "
                  "width=\"24\" height=\"20\"/>"));
  EXPECT_TRUE(has(html, "<symbol id=\"gC9\" "));
  EXPECT_FALSE(has(html, "<symbol id=\"gB3\" "));  // only what is used
  // Text squeezed to exactly its cells; a single blank stays inside a run,
  // blinking text has the class that honours reduced motion.
  EXPECT_TRUE(has(html,
                  "<text class=\"f14\" x=\"8\" y=\"15\" textLength=\"24\" "
                  "lengthAdjust=\"spacingAndGlyphs\">&lt;&amp;&gt;</text>"));
  EXPECT_TRUE(has(html,
                  "<text class=\"f14 k\" x=\"56\" y=\"15\" "
                  "textLength=\"24\" lengthAdjust=\"spacingAndGlyphs\">Z "
                  "z</text>"));
  EXPECT_TRUE(
      has(html, "<text class=\"f7\" x=\"96\" y=\"15\" textLength=\"8\""));
  EXPECT_TRUE(has(html,
                  "@media (prefers-reduced-motion:reduce){.k{"
                  "animation:none}}"));
}

TEST_F(WriteHtmlTest, IceBackgroundsAndWidth) {
  const Picture picture =
      readAnsi(withSauce("\x1b[5;1;33;41mA", 132, 1)).picture();
  const std::string html = writeHtml(picture, {"t", ""});
  EXPECT_TRUE(has(html, "viewBox=\"0 0 1056 20\" width=\"1320\""));
  EXPECT_TRUE(has(html, "<rect class=\"b12\" x=\"0\""));
  EXPECT_TRUE(has(html, "<text class=\"f14\" x=\"0\""));
  EXPECT_FALSE(has(html, "class=\"f14 k\""));
}

// A title from a DOS board is CP437, like the file: its bytes above 0x7F
// and below 0x20 would make the UTF-8 page invalid if copied as they are.
TEST_F(WriteHtmlTest, TitleIsReadAsCp437) {
  const std::pair<std::string, std::string> cases[] = {
      {"Caf\x82 \x84\x94\x81.BBS", "Caf\u00e9 \u00e4\u00f6\u00fc.BBS"},
      {"\xc9\xcd\xbb<&>\xdb", "\u2554\u2550\u2557&lt;&amp;&gt;\u2588"},
      {"a\tb\x7f\xff", "a\u25cbb\u2302\u00a0"},
  };
  for (const auto& [name, title] : cases) {
    SCOPED_TRACE(::testing::PrintToString(name));
    const std::string html = writeHtml({}, {name, ""});
    EXPECT_TRUE(has(html, "<title>" + title + "</title>"));
  }
}

}  // namespace
}  // namespace murel
