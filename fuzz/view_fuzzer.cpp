// murel2-view's readers and writers. The bytes are played both as an AVATAR
// colour file and as an ANSI file, and each screen is written as ANSI, HTML
// and terminal text. Whatever the input:
//  - the ANSI file, read back, shows the same screen without a warning;
//  - the HTML body holds only the writer's own tags, and reading its text
//    back (glyphs to CP437, classes to attributes) gives the same screen;
//  - the HTML page and the terminal text are valid UTF-8.
// The first bytes of the input also serve as the page's title, as a file
// name of any bytes would.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bulletin/cp437.h"
#include "view/ansi_reader.h"
#include "view/ansi_writer.h"
#include "view/avatar_reader.h"
#include "view/html_writer.h"
#include "view/screen.h"
#include "view/terminal_writer.h"

namespace {

using murel::Cell;
using murel::Page;
using murel::Row;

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
  while (digits < text.size() && digits < 3 && text[digits] >= '0' &&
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

// The attribute a `<span class="...">` tag stands for, the tag consumed;
// nullopt for anything else that starts with '<'.
CHECKER std::optional<std::uint8_t> spanTag(std::string_view& text) {
  if (!consume(text, "<span class=\"f")) {
    return std::nullopt;
  }
  const auto foreground = number(text, 15);
  if (!foreground || !consume(text, " b")) {
    return std::nullopt;
  }
  const auto background = number(text, 7);
  if (!background) {
    return std::nullopt;
  }
  const bool blink = consume(text, " k");
  if (!consume(text, "\">")) {
    return std::nullopt;
  }
  return static_cast<std::uint8_t>(*foreground | *background << 4 |
                                   (blink ? 0x80 : 0));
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

// The pages the HTML body shows: each `<pre class="page">` a page, its
// lines rows of spans of text. Anything but those tags, escaped text and
// full 80-column rows traps.
CHECKER std::vector<Page> readHtmlBody(std::string_view body) {
  std::vector<Page> pages;
  while (!body.empty()) {
    check(consume(body, "<pre class=\"page\">"));
    Page page;
    do {
      Row row;
      std::size_t column = 0;
      while (!body.empty() && body[0] != '\n' && !body.starts_with("</pre>")) {
        const auto attr = spanTag(body);
        check(attr.has_value());
        bool any = false;
        while (!body.empty() && !consume(body, "</span>")) {
          const auto ch = textCharacter(body);
          check(ch.has_value() && column < row.size());
          row[column++] = Cell{*ch, *attr};
          any = true;
        }
        check(any);  // the writer never opens an empty span
      }
      check(column == row.size());
      page.rows.push_back(row);
    } while (consume(body, "\n"));
    check(consume(body, "</pre>\n"));
    pages.push_back(std::move(page));
  }
  return pages;
}

CHECKER void checkHtml(const std::vector<Page>& pages, std::string_view title) {
  const std::string html = murel::writeHtml(pages, title);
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
  check(readHtmlBody(body) == pages);
}

CHECKER void checkAnsi(const std::vector<Page>& pages, std::string_view title) {
  const std::string ansi =
      murel::writeAnsi(pages, {std::string(title), "20261209"});
  const murel::ScreenReading back = murel::readAnsi(ansi);
  check(back.warnings.empty());
  check(back.screen.pages() == pages);
}

CHECKER void checkTerminal(const std::vector<Page>& pages) {
  const std::string text = murel::writeTerminal(pages);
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
  const std::vector<Page> pages = reading.screen.pages();
  check(murel::lineCount(pages) <= static_cast<std::size_t>(murel::kMaxLines));
  checkAnsi(pages, title);
  checkHtml(pages, title);
  checkTerminal(pages);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string_view title = bytes.substr(0, kTitleBytes);
  checkAll(murel::readAvatar(bytes), title);
  checkAll(murel::readAnsi(bytes), title);
  return 0;
}
