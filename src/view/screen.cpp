#include "view/screen.h"

#include <algorithm>

namespace murel {

namespace {

std::string describe(const Cell& cell) {
  return hexByte(cell.ch) + " in " + hexByte(cell.attr);
}

}  // namespace

std::string hexByte(std::uint8_t value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return {'0', 'x', kDigits[value >> 4], kDigits[value & 0x0F]};
}

Screen::Screen() : pages_(1) {}

Row* Screen::rowForWriting() {
  auto& rows = pages_.back().rows;
  const auto needed = static_cast<std::size_t>(row_) + 1;
  if (rows.size() < needed) {
    const int added = static_cast<int>(needed - rows.size());
    if (linesUsed_ + added > kMaxLines) {
      full_ = true;
      return nullptr;
    }
    linesUsed_ += added;
    rows.resize(needed);
  }
  return &rows[static_cast<std::size_t>(row_)];
}

void Screen::put(std::uint8_t ch) {
  if (wrapPending_) {
    wrapPending_ = false;
    column_ = 0;
    down(1);
  }
  if (Row* row = rowForWriting()) {
    (*row)[static_cast<std::size_t>(column_)] = Cell{ch, attr};
  }
  if (column_ == kColumns - 1) {
    wrapPending_ = true;
  } else {
    ++column_;
  }
}

void Screen::carriageReturn() {
  wrapPending_ = false;
  column_ = 0;
}

void Screen::lineFeed() {
  wrapPending_ = false;
  down(1);
}

void Screen::tab() {
  wrapPending_ = false;
  column_ = std::min(kColumns - 1, (column_ / 8 + 1) * 8);
}

void Screen::up(int count) {
  wrapPending_ = false;
  row_ = std::max(0, row_ - std::max(0, count));
}

void Screen::down(int count) {
  wrapPending_ = false;
  row_ = std::min(kMaxLines, row_ + std::clamp(count, 0, kMaxLines));
}

void Screen::left(int count) {
  wrapPending_ = false;
  column_ = std::max(0, column_ - std::max(0, count));
}

void Screen::right(int count) {
  wrapPending_ = false;
  column_ = std::min(kColumns - 1, column_ + std::clamp(count, 0, kColumns));
}

void Screen::moveTo(int row, int column) {
  wrapPending_ = false;
  row_ = std::clamp(row, 1, kMaxLines + 1) - 1;
  column_ = std::clamp(column, 1, kColumns) - 1;
}

void Screen::clearToEndOfLine() {
  wrapPending_ = false;
  if (Row* row = rowForWriting()) {
    std::fill(row->begin() + column_, row->end(), Cell{' ', attr});
  }
}

void Screen::clearScreen() {
  wrapPending_ = false;
  row_ = 0;
  column_ = 0;
  if (!pages_.back().rows.empty()) {
    pages_.emplace_back();
  }
}

std::vector<Page> Screen::pages() const {
  std::vector<Page> result;
  for (const auto& page : pages_) {
    std::size_t used = page.rows.size();
    while (used > 0 &&
           std::all_of(page.rows[used - 1].begin(), page.rows[used - 1].end(),
                       [](const Cell& cell) { return cell == Cell{}; })) {
      --used;
    }
    if (used > 0) {
      result.push_back(Page{
          {page.rows.begin(), page.rows.begin() + static_cast<long>(used)}});
    }
  }
  return result;
}

void ScreenReading::playPlain(std::uint8_t byte, std::size_t offset) {
  switch (byte) {
    case '\n':
      screen.carriageReturn();
      screen.lineFeed();
      return;
    case '\r':
      screen.carriageReturn();
      return;
    case '\t':
      screen.tab();
      return;
    case '\b':
      screen.left(1);
      return;
    case 0x07:  // the bell
      return;
    default:
      if (byte < 0x20) {
        warn(offset, "control byte " + hexByte(byte) + " skipped");
      } else {
        screen.put(byte);
      }
  }
}

void ScreenReading::warn(std::size_t offset, const std::string& text) {
  if (warnings.size() < kMaxWarnings) {
    warnings.push_back("byte " + std::to_string(offset) + ": " + text);
  } else {
    ++moreWarnings;
  }
}

std::size_t lineCount(const std::vector<Page>& pages) {
  std::size_t lines = 0;
  for (const auto& page : pages) {
    lines += page.rows.size();
  }
  return lines;
}

std::string firstDifference(const std::vector<Page>& expected,
                            const std::vector<Page>& actual) {
  if (expected.size() != actual.size()) {
    return std::to_string(expected.size()) + " pages expected, " +
           std::to_string(actual.size()) + " found";
  }
  for (std::size_t p = 0; p < expected.size(); ++p) {
    const auto& want = expected[p].rows;
    const auto& got = actual[p].rows;
    const std::string where = "page " + std::to_string(p + 1);
    if (want.size() != got.size()) {
      return where + ": " + std::to_string(want.size()) + " rows expected, " +
             std::to_string(got.size()) + " found";
    }
    for (std::size_t r = 0; r < want.size(); ++r) {
      for (std::size_t c = 0; c < want[r].size(); ++c) {
        if (want[r][c] != got[r][c]) {
          return where + " row " + std::to_string(r + 1) + " column " +
                 std::to_string(c + 1) + ": expected " + describe(want[r][c]) +
                 ", found " + describe(got[r][c]);
        }
      }
    }
  }
  return {};
}

}  // namespace murel
