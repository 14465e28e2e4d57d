#include "view/html_writer.h"

#include <array>
#include <bitset>

#include "bulletin/cp437.h"

namespace murel {

namespace {

constexpr std::array<std::string_view, 16> kPalette = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA",
    "#AA5500", "#AAAAAA", "#555555", "#5555FF", "#55FF55", "#55FFFF",
    "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};

// The drawing is scaled as a whole, so nothing in it depends on the font
// but the letters themselves: every text run is squeezed or stretched to
// exactly its cells (textLength), and the crisp edges keep neighbouring
// shapes from leaving hairlines between them at any scale.
constexpr std::string_view kStyle =
    "html{background:#1c1c1c;color:#c8c8c8;"
    "font:15px/1.4 system-ui,sans-serif}\n"
    "body{margin:0;padding:8px 0 16px}\n"
    "header{margin:0 auto 8px;padding:0 8px}\n"
    "h1{font-size:1.15em;font-weight:600;margin:0}\n"
    "header p{margin:0;font-size:.85em;color:#9a9a9a}\n"
    "svg.page{display:block;margin:0 auto 16px;max-width:100%;height:auto;"
    "background:#000000;shape-rendering:crispEdges}\n"
    "svg.page text{font-family:\"DejaVu Sans Mono\",\"Liberation Mono\","
    "Menlo,Consolas,monospace;font-size:17px;white-space:pre}\n"
    "svg.defs{position:absolute;width:0;height:0;overflow:hidden}\n"
    ".k{animation:k 1s steps(1,end) infinite}\n"
    "@keyframes k{50%{opacity:0}}\n"
    "@media (prefers-reduced-motion:reduce){.k{animation:none}}\n";

bool isBlank(std::uint8_t ch) {
  return ch == ' ' || ch == 0x00 || ch == 0xFF;
}

// A CP437 byte as the PC's screen shows it, in UTF-8, with the characters
// that HTML reads as markup escaped (only ever inside elements, never in an
// attribute, so quotes stay as they are). Control bytes show as their
// glyphs too, so anything a file or title holds becomes readable text.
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

void appendText(std::string& out, std::string_view bytes) {
  for (const char ch : bytes) {
    appendGlyph(out, static_cast<std::uint8_t>(ch));
  }
}

// Which arms of a box-drawing character go up, down, left and right, and
// whether they are single (1) or double (2) lines. CP437 never mixes the
// weights of opposite arms.
struct Arms {
  int vertical = 0;  // the weight of the up and down arms
  bool up = false, down = false;
  int horizontal = 0;
  bool left = false, right = false;
};

Arms armsOf(std::uint8_t ch) {
  // "UDLR" weights of 0xB3 to 0xDA, in that order.
  static constexpr std::array<const char*, 40> kArms = {
      "1100", "1110", "1120", "2210", "0210", "0120", "2220", "2200",
      "0220", "2020", "2010", "1020", "0110", "1001", "1011", "0111",
      "1101", "0011", "1111", "1102", "2201", "2002", "0202", "2022",
      "0222", "2202", "0022", "2222", "1022", "2011", "0122", "0211",
      "2001", "1002", "0102", "0201", "2211", "1122", "1010", "0101"};
  const char* arms = kArms[static_cast<std::size_t>(ch - 0xB3)];
  Arms result;
  result.up = arms[0] != '0';
  result.down = arms[1] != '0';
  result.left = arms[2] != '0';
  result.right = arms[3] != '0';
  result.vertical = std::max(arms[0], arms[1]) - '0';
  result.horizontal = std::max(arms[2], arms[3]) - '0';
  return result;
}

void appendRect(std::string& d, int x0, int y0, int x1, int y1) {
  if (x1 > x0 && y1 > y0) {
    // Appended piece by piece: GCC 12 warns wrongly at -O3 about "M" +
    // string.
    d += 'M';
    d += std::to_string(x0) + " " + std::to_string(y0) + "h" +
         std::to_string(x1 - x0) + "v" + std::to_string(y1 - y0) + "h-" +
         std::to_string(x1 - x0) + "z";
  }
}

// A box-drawing character's path in the 8 by 20 cell. A single line is
// 2 units thick through the middle (x 3-5, y 9-11); a double line is two
// such lines (x 1-3 and 5-7, y 7-9 and 11-13), and where double lines meet
// each turns into its neighbour as on the PC's own font.
std::string boxPath(std::uint8_t ch) {
  const Arms a = armsOf(ch);
  std::string d;
  const bool across = a.left && a.right;
  const bool along = a.up && a.down;
  if (a.vertical == 1) {
    const int top = a.up ? 0 : a.horizontal == 2 ? (across ? 11 : 7) : 9;
    const int bottom = a.down ? 20 : a.horizontal == 2 ? (across ? 9 : 13) : 11;
    appendRect(d, 3, top, 5, bottom);
  }
  if (a.horizontal == 1) {
    const int left = a.left ? 0 : a.vertical == 2 ? (along ? 5 : 1) : 3;
    const int right = a.right ? 8 : a.vertical == 2 ? (along ? 3 : 7) : 5;
    appendRect(d, left, 9, right, 11);
  }
  if (a.vertical == 2 && a.horizontal < 2) {
    const int top = a.up ? 0 : 9;
    const int bottom = a.down ? 20 : 11;
    appendRect(d, 1, top, 3, bottom);
    appendRect(d, 5, top, 7, bottom);
  }
  if (a.horizontal == 2 && a.vertical < 2) {
    const int left = a.left ? 0 : 3;
    const int right = a.right ? 8 : 5;
    appendRect(d, left, 7, right, 9);
    appendRect(d, left, 11, right, 13);
  }
  if (a.vertical == 2 && a.horizontal == 2) {
    // Each line of a double arm: cut where the double arm on its own side
    // crosses, or turned into the far line of a corner.
    const auto verticalLine = [&](int x0, bool sideArm) {
      if (along) {
        appendRect(d, x0, 0, x0 + 2, sideArm ? 9 : 20);
        if (sideArm) {
          appendRect(d, x0, 11, x0 + 2, 20);
        }
      } else if (a.up) {
        appendRect(d, x0, 0, x0 + 2, sideArm ? 9 : 13);
      } else {
        appendRect(d, x0, sideArm ? 11 : 7, x0 + 2, 20);
      }
    };
    const auto horizontalLine = [&](int y0, bool sideArm) {
      if (across) {
        appendRect(d, 0, y0, sideArm ? 3 : 8, y0 + 2);
        if (sideArm) {
          appendRect(d, 5, y0, 8, y0 + 2);
        }
      } else if (a.left) {
        appendRect(d, 0, y0, sideArm ? 3 : 7, y0 + 2);
      } else {
        appendRect(d, sideArm ? 5 : 1, y0, 8, y0 + 2);
      }
    };
    verticalLine(1, a.left);
    verticalLine(5, a.right);
    horizontalLine(7, a.up);
    horizontalLine(11, a.down);
  }
  return d;
}

// The symbol that draws `ch` (0xB0 to 0xDF) in the foreground colour.
std::string symbolOf(std::uint8_t ch) {
  std::string d;
  std::string opacity;
  switch (ch) {
    case 0xB0:
    case 0xB1:
    case 0xB2:
      // The shades as the share of the cell their dots light.
      appendRect(d, 0, 0, 8, 20);
      opacity = ch == 0xB0 ? ".25" : ch == 0xB1 ? ".5" : ".75";
      break;
    case 0xDB:
      appendRect(d, 0, 0, 8, 20);
      break;
    case 0xDC:
      appendRect(d, 0, 10, 8, 20);
      break;
    case 0xDD:
      appendRect(d, 0, 0, 4, 20);
      break;
    case 0xDE:
      appendRect(d, 4, 0, 8, 20);
      break;
    case 0xDF:
      appendRect(d, 0, 0, 8, 10);
      break;
    default:
      d = boxPath(ch);
  }
  std::string symbol = "<symbol id=\"g" + hexByte(ch).substr(2) +
                       "\" viewBox=\"0 0 8 20\" preserveAspectRatio=\"none\" "
                       "overflow=\"visible\">"
                       "<path d=\"" +
                       d + "\"";
  if (!opacity.empty()) {
    symbol += " fill-opacity=\"" + opacity + "\"";
  }
  return symbol + "/></symbol>";
}

int backgroundOf(std::uint8_t attr, bool iceColors) {
  return (attr >> 4 & 7) | (iceColors && (attr & 0x80) ? 8 : 0);
}

// What shows in the foreground: the colour, and 16 more when it blinks.
int foregroundOf(std::uint8_t attr, bool iceColors) {
  return (attr & 0x0F) | (!iceColors && (attr & 0x80) ? 16 : 0);
}

std::string foregroundClass(int foreground) {
  // Built up in place: GCC 12 warns wrongly at -O3 about "f" + string.
  std::string name = "f";
  name += std::to_string(foreground & 0x0F);
  if (foreground & 16) {
    name += " k";
  }
  return name;
}

std::string position(int x, int y, int width) {
  return "x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
         "\" width=\"" + std::to_string(width) + "\"";
}

void appendRow(std::string& out, const Row& row, int r, bool iceColors) {
  const int columns = static_cast<int>(row.size());
  const auto cell = [&row](int c) { return row[static_cast<std::size_t>(c)]; };
  const int y = r * kCellHeight;
  // Backgrounds first, a rectangle a run; black is the page's own.
  for (int c = 0; c < columns;) {
    const int background = backgroundOf(cell(c).attr, iceColors);
    int end = c + 1;
    while (end < columns &&
           backgroundOf(cell(end).attr, iceColors) == background) {
      ++end;
    }
    if (background != 0) {
      out += "<rect class=\"b" + std::to_string(background) + "\" " +
             position(c * kCellWidth, y, (end - c) * kCellWidth) +
             " height=\"" + std::to_string(kCellHeight) + "\"/>\n";
    }
    c = end;
  }
  // Then what stands on them.
  const auto isText = [&](int c) {
    return !isBlank(cell(c).ch) && !isDrawnGlyph(cell(c).ch);
  };
  for (int c = 0; c < columns;) {
    const std::uint8_t ch = cell(c).ch;
    const int foreground = foregroundOf(cell(c).attr, iceColors);
    const auto sameFg = [&](int at) {
      return foregroundOf(cell(at).attr, iceColors) == foreground;
    };
    if (isBlank(ch)) {
      ++c;
      continue;
    }
    int end = c + 1;
    if (isDrawnGlyph(ch)) {
      while (isStretchableGlyph(ch) && end < columns && cell(end).ch == ch &&
             sameFg(end)) {
        ++end;
      }
      out += "<use class=\"" + foregroundClass(foreground) + "\" href=\"#g" +
             hexByte(ch).substr(2) + "\" " +
             position(c * kCellWidth, y, (end - c) * kCellWidth) +
             " height=\"" + std::to_string(kCellHeight) + "\"/>\n";
      c = end;
      continue;
    }
    // A text run goes on over single blanks, so words stay together.
    for (;;) {
      if (end < columns && isText(end) && sameFg(end)) {
        ++end;
      } else if (end + 1 < columns && isBlank(cell(end).ch) &&
                 isText(end + 1) && sameFg(end + 1)) {
        end += 2;
      } else {
        break;
      }
    }
    out += "<text class=\"" + foregroundClass(foreground) + "\" x=\"" +
           std::to_string(c * kCellWidth) + "\" y=\"" +
           std::to_string(y + kBaseline) + "\" textLength=\"" +
           std::to_string((end - c) * kCellWidth) +
           "\" lengthAdjust=\"spacingAndGlyphs\">";
    for (int i = c; i < end; ++i) {
      appendGlyph(out, isBlank(cell(i).ch) ? ' ' : cell(i).ch);
    }
    out += "</text>\n";
    c = end;
  }
}

std::string isoDate(const std::string& date) {
  if (date.size() != 8) {
    return {};
  }
  return date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2);
}

}  // namespace

std::string_view pcColorHex(int color) {
  return kPalette[static_cast<std::size_t>(color & 0x0F)];
}

bool isDrawnGlyph(std::uint8_t ch) {
  return ch >= 0xB0 && ch <= 0xDF;
}

bool isStretchableGlyph(std::uint8_t ch) {
  switch (ch) {
    case 0xB0:
    case 0xB1:
    case 0xB2:
    case 0xC4:
    case 0xCD:
    case 0xDB:
    case 0xDC:
    case 0xDF:
      return true;
    default:
      return false;
  }
}

std::string writeHtml(const Picture& picture, const HtmlInfo& info) {
  const std::string date = isoDate(info.date);
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, "
      "initial-scale=1\">\n"
      "<meta name=\"generator\" content=\"murel2-view\">\n";
  if (!date.empty()) {
    out += "<meta name=\"date\" content=\"" + date + "\">\n";
  }
  out += "<title>";
  appendText(out, info.title);
  out += "</title>\n<style>\n";
  out += kStyle;
  const int pageWidth =
      static_cast<int>(picture.columns * kCellWidth * kMaxScale);
  out += "header{max-width:" + std::to_string(pageWidth) + "px}\n";
  for (int color = 0; color < 16; ++color) {
    const std::string hex(pcColorHex(color));
    out += ".f" + std::to_string(color) + "{fill:" + hex + "}.b" +
           std::to_string(color) + "{fill:" + hex + "}\n";
  }
  out += "</style>\n</head>\n<body>\n<header><h1>";
  appendText(out, info.title);
  out += "</h1>";
  if (!date.empty()) {
    out += "<p><time datetime=\"" + date + "\">" + date + "</time></p>";
  }
  out += "</header>\n";

  std::bitset<256> used;
  for (const auto& page : picture.pages) {
    for (const auto& row : page.rows) {
      for (const Cell& cell : row) {
        used.set(cell.ch);
      }
    }
  }
  out += "<svg class=\"defs\" aria-hidden=\"true\">";
  for (int ch = 0xB0; ch <= 0xDF; ++ch) {
    if (used.test(static_cast<std::size_t>(ch))) {
      out += symbolOf(static_cast<std::uint8_t>(ch));
    }
  }
  out += "</svg>\n";

  for (const auto& page : picture.pages) {
    const int rows = static_cast<int>(page.rows.size());
    const int width = picture.columns * kCellWidth;
    const int height = rows * kCellHeight;
    out += "<svg class=\"page\" viewBox=\"0 0 " + std::to_string(width) + " " +
           std::to_string(height) + "\" width=\"" +
           std::to_string(static_cast<int>(width * kMaxScale)) +
           "\" height=\"" +
           std::to_string(static_cast<int>(height * kMaxScale)) + "\">\n";
    for (int r = 0; r < rows; ++r) {
      appendRow(out, page.rows[static_cast<std::size_t>(r)], r,
                picture.iceColors);
    }
    out += "</svg>\n";
  }
  out += "</body>\n</html>\n";
  return out;
}

}  // namespace murel
