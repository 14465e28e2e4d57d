#include "view/ansi_writer.h"

#include <algorithm>

namespace murel {

namespace {

constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kClearAndHome = "\x1b[2J\x1b[H";
constexpr Cell kBlank{};

// The last column that shows more than an untouched cell, or -1.
int lastUsedColumn(const Row& row) {
  for (int c = kColumns - 1; c >= 0; --c) {
    if (row[static_cast<std::size_t>(c)] != kBlank) {
      return c;
    }
  }
  return -1;
}

void appendLittleEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

void appendField(std::string& out, std::string_view text, std::size_t width,
                 char fill) {
  const std::string_view cut = text.substr(0, std::min(text.size(), width));
  out += cut;
  out.append(width - cut.size(), fill);
}

std::string sauceRecord(const SauceInfo& sauce, std::uint32_t fileSize,
                        std::size_t lines) {
  std::string record = "SAUCE00";
  appendField(record, sauce.title, 35, ' ');
  appendField(record, "", 20, ' ');  // author
  appendField(record, "", 20, ' ');  // group
  appendField(record, sauce.date.size() == 8 ? sauce.date : "", 8, ' ');
  appendLittleEndian(record, fileSize, 4);
  record += '\x01';                         // data type: character
  record += '\x01';                         // file type: ANSi
  appendLittleEndian(record, kColumns, 2);  // width in characters
  appendLittleEndian(
      record, static_cast<std::uint32_t>(std::min<std::size_t>(lines, 0xFFFF)),
      2);
  appendLittleEndian(record, 0, 4);  // TInfo3, TInfo4
  record += '\x00';                  // no comment block
  record += '\x00';  // flags: bit 7 blinks; the font's own spacing
  appendField(record, "IBM VGA", 22, '\0');
  return record;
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

std::string writeAnsi(const std::vector<Page>& pages, const SauceInfo& sauce) {
  std::string out;
  for (const auto& page : pages) {
    out += kReset;
    out += kClearAndHome;
    std::uint8_t attr = kDefaultAttr;
    bool afterFullRow = false;
    for (const auto& row : page.rows) {
      const int last = lastUsedColumn(row);
      // After a full row the cursor waits in column 80, where terminals
      // disagree on what a line end does; a printed character lands at the
      // start of the next line on all of them.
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
      afterFullRow = end == kColumns - 1;
      if (!afterFullRow) {
        out += "\r\n";
      }
    }
  }
  const auto fileSize = static_cast<std::uint32_t>(out.size());
  out += '\x1a';
  out += sauceRecord(sauce, fileSize, lineCount(pages));
  return out;
}

}  // namespace murel
