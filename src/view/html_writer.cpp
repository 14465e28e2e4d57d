#include "view/html_writer.h"

#include <array>

#include "bulletin/cp437.h"

namespace murel {

namespace {

constexpr std::array<std::string_view, 16> kPalette = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA",
    "#AA5500", "#AAAAAA", "#555555", "#5555FF", "#55FF55", "#55FFFF",
    "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};

// The font list favours faces that draw the box and block characters in
// the same cell width as letters; the font's own line height lets the
// vertical box lines meet and the backgrounds touch from row to row.
constexpr std::string_view kStyleTop =
    "body{margin:0;padding:16px;background:#1c1c1c}\n"
    "pre.page{width:max-content;margin:0 auto 16px;padding:0;"
    "background:#000000;color:#AAAAAA;"
    "font-family:\"DejaVu Sans Mono\",\"Liberation Mono\",Menlo,Consolas,"
    "monospace;font-size:16px;line-height:normal}\n"
    "pre.page span{display:inline}\n"
    ".k{animation:blink 1s steps(1,end) infinite}\n"
    "@keyframes blink{50%{color:transparent}}\n";

// A CP437 byte as the PC's screen shows it, in UTF-8, with the characters
// that HTML reads as markup escaped (only ever inside elements, never in an
// attribute, so quotes stay as they are). Control bytes show as their
// glyphs too, so anything a file or file name holds becomes readable text.
void appendGlyph(std::string& out, std::uint8_t ch) {
  const char32_t code = cp437ToUnicode(ch);
  switch (code) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    default:
      appendUtf8(out, code);
  }
}

std::string classOf(std::uint8_t attr) {
  std::string names = "f" + std::to_string(attr & 0x0F) + " b" +
                      std::to_string((attr >> 4) & 7);
  if (attr & 0x80) {
    names += " k";
  }
  return names;
}

void appendRow(std::string& out, const Row& row) {
  std::size_t c = 0;
  while (c < row.size()) {
    const std::uint8_t attr = row[c].attr;
    out += "<span class=\"" + classOf(attr) + "\">";
    for (; c < row.size() && row[c].attr == attr; ++c) {
      appendGlyph(out, row[c].ch);
    }
    out += "</span>";
  }
}

}  // namespace

std::string_view pcColorHex(int color) {
  return kPalette[static_cast<std::size_t>(color & 0x0F)];
}

std::string writeHtml(const std::vector<Page>& pages, std::string_view title) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"generator\" content=\"murel2-view\">\n<title>";
  // The name is the input file's, bytes from a DOS board: read as CP437
  // like the file itself, since raw bytes above 0x7F are not UTF-8.
  for (const char ch : title) {
    appendGlyph(out, static_cast<std::uint8_t>(ch));
  }
  out += "</title>\n<style>\n";
  out += kStyleTop;
  for (int color = 0; color < 16; ++color) {
    out += ".f" + std::to_string(color) +
           "{color:" + std::string(pcColorHex(color)) + "}";
    if (color < 8) {
      out += ".b" + std::to_string(color) +
             "{background:" + std::string(pcColorHex(color)) + "}";
    }
    out += '\n';
  }
  out += "</style>\n</head>\n<body>\n";
  for (const auto& page : pages) {
    out += "<pre class=\"page\">";
    for (std::size_t r = 0; r < page.rows.size(); ++r) {
      if (r > 0) {
        out += '\n';
      }
      appendRow(out, page.rows[r]);
    }
    out += "</pre>\n";
  }
  out += "</body>\n</html>\n";
  return out;
}

}  // namespace murel
