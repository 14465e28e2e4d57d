// murel2-view's readers and writers. The bytes are played both as an AVATAR
// colour file and as an ANSI file (a SAUCE record at their end setting the
// width and iCE colours), their format is told as the program tells it, and
// each picture is written as ANSI (page by page and continuous), HTML and
// terminal text. Whatever the input:
//  - the ANSI file, read back, shows the same picture without a warning and
//    is told to be ANSI; the continuous one shows the pages one under
//    another with an empty row between them;
//  - the HTML body holds only the writer's own elements, and reading them
//    back (rectangles to backgrounds, drawn shapes and text glyphs to CP437
//    and foregrounds) gives what the picture shows in every cell;
//  - the HTML page and the terminal text are valid UTF-8.
// The first bytes of the input also serve as the page's title, as a file
// name of any bytes would.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "bulletin/cp437.h"
#include "view/ansi_reader.h"
#include "view/ansi_writer.h"
#include "view/avatar_reader.h"
#include "view/html_writer.h"
#include "view/input_format.h"
#include "view/screen.h"
#include "view/terminal_writer.h"
#include "view/text_file.h"

namespace {

using murel::Cell;

constexpr std::size_t kTitleBytes = 12;

// The checks are left out of the coverage the fuzzer steers by: their own
// branches would draw it away from the readers and writers, and tracing
// them would take most of its time.
#define CHECKER __attribute__((no_sanitize("coverage")))

CHECKER void check(bool holds) {
  if (!holds) {
    __builtin_trap();
  }
}

// Decodes the UTF-8 character at `pos` and moves past it; nullopt when the
// bytes there are not well-formed UTF-8 (overlong forms, surrogates and
// values past U+10FFFF included).
CHECKER std::optional<char32_t> nextUtf8(std::string_view text,
                                         std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  int extra = 0;
  char32_t code = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    code = lead & 0x1F;
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    code = lead & 0x0F;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    code = lead & 0x07;
    least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() - pos <= static_cast<std::size_t>(extra)) {
    return std::nullopt;
  }
  for (int i = 1; i <= extra; ++i) {
    const auto next =
        static_cast<unsigned char>(text[pos + static_cast<std::size_t>(i)]);
    if ((next & 0xC0) != 0x80) {
      return std::nullopt;
    }
    code = code << 6 | (next & 0x3F);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return std::nullopt;
  }
  pos += static_cast<std::size_t>(extra) + 1;
  return code;
}

CHECKER bool isUtf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (!nextUtf8(text, pos)) {
      return false;
    }
  }
  return true;
}

// The CP437 byte whose glyph is `code`. Bytes 0x00 and 0x20 share the
// blank; the readers never put 0x00 on the screen, so the blank is 0x20.
CHECKER std::optional<std::uint8_t> cp437Of(char32_t code) {
  static const auto table = [] {
    std::array<std::int16_t, 0x10000> bytes;
    bytes.fill(-1);
    for (int byte = 0xFF; byte >= 0x01; --byte) {
      bytes[murel::cp437ToUnicode(static_cast<std::uint8_t>(byte))] =
          static_cast<std::int16_t>(byte);
    }
    return bytes;
  }();
  if (code >= table.size() || table[code] < 0) {
    return std::nullopt;
  }
  return static_cast<std::uint8_t>(table[code]);
}

CHECKER bool consume(std::string_view& text, std::string_view prefix) {
  // By hand: the library's own comparisons would be traced for coverage.
  if (text.size() < prefix.size()) {
    return false;
  }
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (text[i] != prefix[i]) {
      return false;
    }
  }
  text.remove_prefix(prefix.size());
  return true;
}

// A decimal number from 0 to `most`, as the writer prints it.
CHECKER std::optional<int> number(std::string_view& text, int most) {
  std::size_t digits = 0;
  int value = 0;
  while (digits < text.size() && digits < 7 && text[digits] >= '0' &&
         text[digits] <= '9') {
    value = value * 10 + (text[digits] - '0');
    ++digits;
  }
  if (digits == 0 || (digits > 1 && text[0] == '0') || value > most) {
    return std::nullopt;
  }
  text.remove_prefix(digits);
  return value;
}

// One character of text: an entity the writer uses or a UTF-8 glyph of
// CP437; nullopt for markup, a bare '&' or '>', or a byte CP437 lacks.
CHECKER std::optional<std::uint8_t> textCharacter(std::string_view& text) {
  for (const auto& [entity, byte] :
       {std::pair<std::string_view, std::uint8_t>{"&amp;", '&'},
        {"&lt;", '<'},
        {"&gt;", '>'}}) {
    if (consume(text, entity)) {
      return byte;
    }
  }
  if (text[0] == '&' || text[0] == '<' || text[0] == '>' || text[0] == '\n') {
    return std::nullopt;
  }
  std::size_t pos = 0;
  const auto code = nextUtf8(text, pos);
  if (!code) {
    return std::nullopt;
  }
  text.remove_prefix(pos);
  return cp437Of(*code);
}

// A decimal attribute value: `name="N"` with the leading blank.
CHECKER std::optional<int> attribute(std::string_view& text,
                                     std::string_view name, int most) {
  if (!consume(text, " ") || !consume(text, name) || !consume(text, "=\"")) {
    return std::nullopt;
  }
  const auto value = number(text, most);
  if (!value || !consume(text, "\"")) {
    return std::nullopt;
  }
  return value;
}

CHECKER std::optional<int> hexDigit(char ch) {
  if (ch >= '0' && ch <= '9') {
    return ch - '0';
  }
  if (ch >= 'A' && ch <= 'F') {
    return ch - 'A' + 10;
  }
  return std::nullopt;
}

// Two upper-case hex digits, a drawn glyph's code.
CHECKER std::optional<std::uint8_t> glyphCode(std::string_view& text) {
  if (text.size() < 2) {
    return std::nullopt;
  }
  const auto high = hexDigit(text[0]);
  const auto low = hexDigit(text[1]);
  if (!high || !low) {
    return std::nullopt;
  }
  text.remove_prefix(2);
  return static_cast<std::uint8_t>(*high << 4 | *low);
}

// What a cell shows, as the page can show it: a blank's foreground and
// blinking cannot be seen, nor can blinking on an iCE picture.
struct Look {
  std::uint8_t ch = ' ';  // ' ' for any blank
  int foreground = -1;    // -1 for a blank
  bool blink = false;
  int background = 0;
  bool operator==(const Look&) const = default;
};

CHECKER bool isBlank(std::uint8_t ch) {
  return ch == ' ' || ch == 0x00 || ch == 0xFF;
}

CHECKER Look lookOf(const Cell& cell, bool ice) {
  Look look;
  look.background = (cell.attr >> 4 & 7) | (ice && (cell.attr & 0x80) ? 8 : 0);
  if (!isBlank(cell.ch)) {
    look.ch = cell.ch;
    look.foreground = cell.attr & 0x0F;
    look.blink = !ice && (cell.attr & 0x80) != 0;
  }
  return look;
}

// `class="fN"` or `class="fN k"` with the leading blank.
CHECKER std::optional<std::pair<int, bool>> foregroundClass(
    std::string_view& text) {
  if (!consume(text, " class=\"f")) {
    return std::nullopt;
  }
  const auto color = number(text, 15);
  if (!color) {
    return std::nullopt;
  }
  const bool blink = consume(text, " k");
  if (!consume(text, "\"")) {
    return std::nullopt;
  }
  return std::pair{*color, blink};
}

// One `<svg class="page">` read back to the looks of its cells. Every
// element must be one the writer makes, inside the drawing, on the cell
// grid, and no cell may get two foregrounds.
CHECKER std::vector<std::vector<Look>> readSvgPage(std::string_view& body,
                                                   int columns,
                                                   std::uint32_t symbols[8]) {
  check(consume(body, "<svg class=\"page\" viewBox=\"0 0 "));
  const auto width = number(body, 8 * murel::kMaxColumns);
  check(width.has_value() && *width == 8 * columns && consume(body, " "));
  const auto height = number(body, 20 * murel::kMaxLines);
  check(height.has_value() && *height > 0 && *height % 20 == 0 &&
        consume(body, "\""));
  const auto shownWidth = attribute(body, "width", 10 * murel::kMaxColumns);
  const auto shownHeight = attribute(body, "height", 25 * murel::kMaxLines);
  check(shownWidth && *shownWidth == 10 * columns && shownHeight &&
        *shownHeight == *height * 5 / 4 && consume(body, ">\n"));
  const auto rows = static_cast<std::size_t>(*height / 20);
  std::vector<std::vector<Look>> looks(
      rows, std::vector<Look>(static_cast<std::size_t>(columns)));
  std::vector<std::vector<bool>> drawn(
      rows, std::vector<bool>(static_cast<std::size_t>(columns)));
  // The cells an element covers: x, y (a row's top) and width in units.
  const auto cells = [&](int x, int y, int w) {
    check(x % 8 == 0 && y % 20 == 0 && w % 8 == 0 && w > 0 &&
          x + w <= 8 * columns && y < *height);
    return std::tuple{static_cast<std::size_t>(y / 20), x / 8, (x + w) / 8};
  };
  // The same read from the rest of a shape's tag, one row high.
  const auto shapeCells = [&](std::string_view& tag) {
    const auto x = attribute(tag, "x", 8 * murel::kMaxColumns);
    const auto y = attribute(tag, "y", 20 * murel::kMaxLines);
    const auto w = attribute(tag, "width", 8 * murel::kMaxColumns);
    const auto h = attribute(tag, "height", 20);
    check(x && y && w && h && *h == 20 && consume(tag, "/>\n"));
    return cells(*x, *y, *w);
  };
  const auto mark = [&](std::size_t row, int c, Look look) {
    check(!drawn[row][static_cast<std::size_t>(c)]);
    drawn[row][static_cast<std::size_t>(c)] = true;
    look.background = looks[row][static_cast<std::size_t>(c)].background;
    looks[row][static_cast<std::size_t>(c)] = look;
  };
  while (!consume(body, "</svg>\n")) {
    if (consume(body, "<rect class=\"b")) {
      const auto background = number(body, 15);
      check(background.has_value() && *background != 0 && consume(body, "\""));
      const auto [row, from, to] = shapeCells(body);
      for (int c = from; c < to; ++c) {
        auto& look = looks[row][static_cast<std::size_t>(c)];
        check(look.background == 0 && !drawn[row][static_cast<std::size_t>(c)]);
        look.background = *background;
      }
    } else if (consume(body, "<use")) {
      const auto fg = foregroundClass(body);
      check(fg.has_value() && consume(body, " href=\"#g"));
      const auto code = glyphCode(body);
      check(code && murel::isDrawnGlyph(*code) && consume(body, "\""));
      check((symbols[*code >> 5] >> (*code & 31) & 1) != 0);
      const auto [row, from, to] = shapeCells(body);
      check(to - from == 1 || murel::isStretchableGlyph(*code));
      for (int c = from; c < to; ++c) {
        mark(row, c, Look{*code, fg->first, fg->second, 0});
      }
    } else {
      check(consume(body, "<text"));
      const auto fg = foregroundClass(body);
      const auto x = attribute(body, "x", 8 * murel::kMaxColumns);
      const auto baseline = attribute(body, "y", 20 * murel::kMaxLines);
      const auto w = attribute(body, "textLength", 8 * murel::kMaxColumns);
      check(fg && x && baseline && w && *baseline % 20 == 15 &&
            consume(body, " lengthAdjust=\"spacingAndGlyphs\">"));
      const auto [row, from, to] = cells(*x, *baseline - 15, *w);
      int c = from;
      while (!consume(body, "</text>\n")) {
        check(!body.empty());
        const auto ch = textCharacter(body);
        check(ch.has_value() && c < to && *ch != 0xFF);
        // Text runs hold glyphs and single blanks between them.
        check(!murel::isDrawnGlyph(*ch));
        if (*ch == ' ') {
          check(c > from && c + 1 < to);
          ++c;
          continue;
        }
        mark(row, c++, Look{*ch, fg->first, fg->second, 0});
      }
      check(c == to);
    }
  }
  return looks;
}

// The page's body: the header with the title (and date), the symbols of
// the drawn glyphs, then one drawing a page. Anything else traps.
CHECKER std::vector<std::vector<std::vector<Look>>> readHtmlBody(
    std::string_view body, std::size_t titleLength, int columns) {
  check(consume(body, "<header><h1>"));
  std::size_t length = 0;
  while (!consume(body, "</h1>")) {
    check(!body.empty() && textCharacter(body).has_value());
    ++length;
  }
  check(length == titleLength);
  check(consume(body,
                "<p><time datetime=\"2026-12-09\">2026-12-09</time></p>"
                "</header>\n"));
  check(consume(body, "<svg class=\"defs\" aria-hidden=\"true\">"));
  std::uint32_t symbols[8] = {};
  while (consume(body, "<symbol id=\"g")) {
    const auto code = glyphCode(body);
    check(code && murel::isDrawnGlyph(*code));
    symbols[*code >> 5] |= 1u << (*code & 31);
    check(consume(body,
                  "\" viewBox=\"0 0 8 20\" preserveAspectRatio=\"none\" "
                  "overflow=\"visible\"><path d=\""));
    while (!body.empty() && body[0] != '"') {
      const char ch = body[0];
      check((ch >= '0' && ch <= '9') || ch == ' ' || ch == '-' || ch == 'M' ||
            ch == 'h' || ch == 'v' || ch == 'z');
      body.remove_prefix(1);
    }
    check(consume(body, "\""));
    if (consume(body, " fill-opacity=\"")) {
      check(consume(body, ".25\"") || consume(body, ".5\"") ||
            consume(body, ".75\""));
    }
    check(consume(body, "/></symbol>"));
  }
  check(consume(body, "</svg>\n"));
  std::vector<std::vector<std::vector<Look>>> pages;
  while (!body.empty()) {
    pages.push_back(readSvgPage(body, columns, symbols));
  }
  return pages;
}

CHECKER void checkHtml(const murel::Picture& picture, std::string_view title) {
  const std::string html =
      murel::writeHtml(picture, {std::string(title), "20261209"});
  check(isUtf8(html));

  const std::string_view page(html);
  const auto titleStart = page.find("<title>");
  const auto titleEnd = page.find("</title>");
  check(titleStart != std::string_view::npos &&
        titleEnd != std::string_view::npos && titleStart < titleEnd);
  std::string_view titleText =
      page.substr(titleStart + 7, titleEnd - titleStart - 7);
  std::size_t titleLength = 0;
  while (!titleText.empty()) {
    check(textCharacter(titleText).has_value());
    ++titleLength;
  }
  check(titleLength == title.size());

  constexpr std::string_view kBodyStart = "\n<body>\n";
  constexpr std::string_view kBodyEnd = "</body>\n</html>\n";
  const auto bodyStart = page.find(kBodyStart);
  check(bodyStart != std::string_view::npos && page.ends_with(kBodyEnd));
  const auto bodyFrom = bodyStart + kBodyStart.size();
  check(bodyFrom <= page.size() - kBodyEnd.size());
  const std::string_view body =
      page.substr(bodyFrom, page.size() - kBodyEnd.size() - bodyFrom);
  const auto pages = readHtmlBody(body, title.size(), picture.columns);
  check(pages.size() == picture.pages.size());
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const auto& rows = picture.pages[p].rows;
    check(pages[p].size() == rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
      for (std::size_t c = 0; c < rows[r].size(); ++c) {
        check(pages[p][r][c] == lookOf(rows[r][c], picture.iceColors));
      }
    }
  }
}

CHECKER void checkAnsi(const murel::Picture& picture, std::string_view title) {
  const std::string ansi =
      murel::writeAnsi(picture, {std::string(title), "20261209"});
  const murel::ScreenReading back = murel::readAnsi(ansi);
  check(back.warnings.empty());
  check(back.picture() == picture);
  const auto format = murel::detectFormat(ansi).format;
  check(format && *format == murel::InputFormat::ansi);

  // One under another: the pages joined, an empty row between each two.
  // A single page reads back as itself, checked above.
  if (picture.pages.size() < 2) {
    return;
  }
  murel::Picture joined = picture;
  joined.pages.clear();
  for (std::size_t p = 0; p < picture.pages.size(); ++p) {
    if (p == 0) {
      joined.pages.emplace_back();
    } else {
      joined.pages[0].rows.emplace_back(
          static_cast<std::size_t>(picture.columns));
    }
    const auto& rows = picture.pages[p].rows;
    joined.pages[0].rows.insert(joined.pages[0].rows.end(), rows.begin(),
                                rows.end());
  }
  const std::string continuous =
      murel::writeAnsi(picture, {}, murel::AnsiPages::oneUnderAnother);
  const murel::ScreenReading all = murel::readAnsi(continuous);
  check(all.screen.full() || all.warnings.empty());
  check(all.screen.full() || all.picture() == joined);
}

CHECKER void checkTerminal(const murel::Picture& picture) {
  const auto& pages = picture.pages;
  const std::string text = murel::writeTerminal(picture);
  check(isUtf8(text));
  // One line per row and an empty one between pages: nothing in a row ends
  // a line early.
  const auto lines =
      static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  check(lines ==
        murel::lineCount(pages) + (pages.empty() ? 0 : pages.size() - 1));
}

CHECKER void checkAll(const murel::ScreenReading& reading,
                      std::string_view title) {
  check(reading.warnings.size() <= murel::kMaxWarnings);
  const murel::Picture picture = reading.picture();
  check(picture.columns >= 1 && picture.columns <= murel::kMaxColumns);
  check(murel::lineCount(picture.pages) <=
        static_cast<std::size_t>(murel::kMaxLines));
  for (const auto& page : picture.pages) {
    for (const auto& row : page.rows) {
      check(row.size() == static_cast<std::size_t>(picture.columns));
      for (const Cell& cell : row) {
        // Bytes the ANSI reader acts on never stand in a cell, so every
        // cell can be written as its byte.
        check(!murel::isAnsiControl(cell.ch) && cell.ch != 0);
      }
    }
  }
  checkAnsi(picture, title);
  checkHtml(picture, title);
  checkTerminal(picture);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string_view title = bytes.substr(0, kTitleBytes);
  const murel::FormatGuess guess = murel::detectFormat(bytes);
  check(guess.format.has_value() || !guess.reason.empty());
  checkAll(murel::readAvatar(bytes), title);
  checkAll(murel::readAnsi(bytes), title);
  return 0;
}
