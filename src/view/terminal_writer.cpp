/*
 * Turns a picture into text for a modern terminal: each row is trimmed of its trailing default
 * blanks, and an SGR sequence is written before each run of cells that share one attribute.
 * terminalAttr builds that sequence from the PC attribute, and writeTerminal walks the pages and
 * rows, resetting the colours at the end of any row that wrote a cell.
 */
#include "view/terminal_writer.h"

#include "bulletin/cp437.h"
#include "view/ansi_writer.h"

namespace murel {

namespace {

constexpr std::string_view kReset = "\x1b[0m";
constexpr Cell kBlank{};

// Starts with 0 so that no earlier colour or blink carries over. As the tests show, 0x1E comes out
// as "\x1b[0;93;44m": bit 3 picks the 90s, and the background's bits 4-6 pick a 40s colour.
std::string terminalAttr(std::uint8_t attr, bool iceColors) {
  std::string sgr = "\x1b[0;";
  const bool bright = (attr & 0x80) != 0;
  if (bright && !iceColors) {
    sgr += "5;";
  }
  const int foreground = ansiColorOf(attr & 7);
  sgr += std::to_string((attr & 0x08 ? 90 : 30) + foreground) + ";" +
         std::to_string((bright && iceColors ? 100 : 40) +
                        ansiColorOf((attr >> 4) & 7)) +
         "m";
  return sgr;
}

}  // namespace

std::string writeTerminal(const Picture& picture) {
  const std::vector<Page>& pages = picture.pages;
  std::string out;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    if (p > 0) {
      out += '\n';
    }
    for (const auto& row : pages[p].rows) {
      int last = static_cast<int>(row.size()) - 1;
      // A blank is a space in 07; a row of nothing else yields just "\n", with no SGR and no
      // reset.
      while (last >= 0 && row[static_cast<std::size_t>(last)] == kBlank) {
        --last;
      }
      // Even gray on black is set: the terminal's own colours may differ.
      int attr = -1;
      for (int c = 0; c <= last; ++c) {
        const Cell& cell = row[static_cast<std::size_t>(c)];
        // A run of one attribute needs only one sequence, so a row drawn in one colour costs a
        // single SGR.
        if (cell.attr != attr) {
          out += terminalAttr(cell.attr, picture.iceColors);
          attr = cell.attr;
        }
        appendUtf8(out, cp437ToUnicode(cell.ch));
      }
      if (attr >= 0) {
        out += kReset;
      }
      out += '\n';
    }
  }
  return out;
}

}  // namespace murel
