#include "view/ansi_writer.h"

#include <algorithm>

namespace murel {

namespace {

constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kClearAndHome = "\x1b[2J\x1b[H";
constexpr Cell kBlank{};

// The last column that shows more than an untouched cell, or -1.
int lastUsedColumn(const Row& row) {
  for (int c = static_cast<int>(row.size()) - 1; c >= 0; --c) {
    if (row[static_cast<std::size_t>(c)] != kBlank) {
      return c;
    }
  }
  return -1;
}

}  // namespace

int ansiColorOf(int pcColor) {
  constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsiOfPc[pcColor & 7];
}

std::string ansiBbsAttr(std::uint8_t attr) {
  std::string sgr = "\x1b[0;";
  if (attr & 0x08) {
    sgr += "1;";
  }
  if (attr & 0x80) {
    sgr += "5;";
  }
  sgr += std::to_string(30 + ansiColorOf(attr & 7)) + ";" +
         std::to_string(40 + ansiColorOf((attr >> 4) & 7)) + "m";
  return sgr;
}

std::string writeAnsi(const Picture& picture, const SauceInfo& sauce,
                      AnsiPages pages) {
  // Whatever colours the terminal had, the picture starts from the default.
  std::string out(pages == AnsiPages::clearEach ? "" : kReset);
  std::size_t lines = 0;
  bool afterFullRow = false;
  for (std::size_t p = 0; p < picture.pages.size(); ++p) {
    if (pages == AnsiPages::clearEach) {
      out += kReset;
      out += kClearAndHome;
      afterFullRow = false;
    } else if (p > 0) {
      // The empty line that parts the pages; after a full row the cursor
      // is still on it, so that takes a second line end.
      out += afterFullRow ? "\r\n\r\n" : "\r\n";
      afterFullRow = false;
      ++lines;
    }
    std::uint8_t attr = kDefaultAttr;
    for (const auto& row : picture.pages[p].rows) {
      const int last = lastUsedColumn(row);
      // After a full row the cursor waits in the last column, where
      // terminals disagree on what a line end does; a printed character
      // lands at the start of the next line on all of them.
      const int end = (afterFullRow && last < 0) ? 0 : last;
      for (int c = 0; c <= end; ++c) {
        const Cell& cell = row[static_cast<std::size_t>(c)];
        if (cell.attr != attr) {
          out += ansiBbsAttr(cell.attr);
          attr = cell.attr;
        }
        out += static_cast<char>(cell.ch);
      }
      // Back to the default before the line end, so a terminal that
      // scrolls does not paint the new line in this row's background.
      if (attr != kDefaultAttr) {
        out += kReset;
        attr = kDefaultAttr;
      }
      afterFullRow = end == picture.columns - 1;
      if (!afterFullRow) {
        out += "\r\n";
      }
      ++lines;
    }
  }
  const auto fileSize = static_cast<std::uint32_t>(out.size());
  out += '\x1a';
  out +=
      sauceRecord(sauce, fileSize, picture.columns, lines, picture.iceColors);
  return out;
}

}  // namespace murel
