/*
 * Models a text screen that is driven one command at a time: a cursor (row_, column_), a current
 * attribute, insert mode, and a list of pages. Each page is a vector of rows columns_ cells wide
 * that grows only as it is written. Rows are created only by rowForWriting, which charges every
 * new row to linesUsed_ and sets full_ once kMaxLines would be passed; from then on, writes to new
 * rows are dropped. clearScreen starts a new page unless the current one is empty, pages() drops
 * trailing empty rows for output, and ScreenReading keeps warnings with their byte offsets.
 */
#include "view/screen.h"

#include <algorithm>

namespace murel {

std::string hexByte(std::uint8_t value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  // Two uppercase hex digits after "0x": 3 gives "0x03", as seen in warnings.
  return {'0', 'x', kDigits[value >> 4], kDigits[value & 0x0F]};
}

Screen::Screen(int columns)
    : columns_(std::clamp(columns, 1, kMaxColumns)), pages_(1) {}

int Screen::pageRows() const {
  return static_cast<int>(pages_.back().rows.size());
}

// Grows the current page until `row` exists. The kMaxLines budget counts new rows on every page,
// so 3 pages of 25 rows use 75 lines. If growth would pass the budget, it sets full_ and returns
// null; a row that already exists is returned at once.
Row* Screen::rowForWriting(int row) {
  auto& rows = pages_.back().rows;
  const auto needed = static_cast<std::size_t>(row) + 1;
  if (rows.size() < needed) {
    const int added = static_cast<int>(needed - rows.size());
    if (linesUsed_ + added > kMaxLines) {
      full_ = true;
      return nullptr;
    }
    linesUsed_ += added;
    rows.resize(needed, Row(static_cast<std::size_t>(columns_)));
  }
  return &rows[static_cast<std::size_t>(row)];
}

void Screen::put(std::uint8_t ch) {
  // A wrap left over from writing the last column is taken only when another character arrives, so
  // text ending exactly at the right edge leaves no empty row.
  if (wrapPending_) {
    wrapPending_ = false;
    column_ = 0;
    down(1);
  }
  if (Row* row = rowForWriting(row_)) {
    const auto at = row->begin() + column_;
    // Insert mode shifts the rest of the row one cell right, and the last cell is lost.
    if (insertMode) {
      std::move_backward(at, row->end() - 1, row->end());
    }
    *at = Cell{ch, attr};
  }
  // At the last column the cursor stays put and the wrap waits: on 80 columns, the 80th character
  // leaves column_ at 79.
  if (column_ == columns_ - 1) {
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
  // Moves to the next multiple of 8, capped at the last column: column 5 goes to 8, and column 78
  // goes to 79 on 80 columns.
  column_ = std::min(columns_ - 1, (column_ / 8 + 1) * 8);
}

void Screen::up(int count) {
  wrapPending_ = false;
  row_ = std::max(0, row_ - std::max(0, count));
}

void Screen::down(int count) {
  wrapPending_ = false;
  // row_ can reach kMaxLines, one past the last row that can be used; rowForWriting then refuses
  // writes there. Clamping count first keeps the sum from overflowing.
  row_ = std::min(kMaxLines, row_ + std::clamp(count, 0, kMaxLines));
}

void Screen::left(int count) {
  wrapPending_ = false;
  column_ = std::max(0, column_ - std::max(0, count));
}

void Screen::right(int count) {
  wrapPending_ = false;
  column_ = std::min(columns_ - 1, column_ + std::clamp(count, 0, columns_));
}

void Screen::moveTo(int row, int column) {
  wrapPending_ = false;
  // Takes 1-based coordinates, as escape sequences give them. Zero or less counts as 1, so
  // moveTo(0, 0) is the top-left corner.
  row_ = std::clamp(row, 1, kMaxLines + 1) - 1;
  column_ = std::clamp(column, 1, columns_) - 1;
}

void Screen::clearInLine(int mode) {
  wrapPending_ = false;
  if (Row* row = rowForWriting(row_)) {
    const auto cursor = row->begin() + column_;
    const Cell blank{' ', attr};
    // Mode 0 clears from the cursor to the end of the row, mode 1 from the start through the
    // cursor, and any other mode the whole row.
    if (mode == 0) {
      std::fill(cursor, row->end(), blank);
    } else if (mode == 1) {
      std::fill(row->begin(), cursor + 1, blank);
    } else {
      std::fill(row->begin(), row->end(), blank);
    }
  }
}

void Screen::clearInPage(int mode) {
  // The row count is taken before clearInLine, which may create the cursor row.
  const int rows = pageRows();
  clearInLine(mode);
  // Mode 0 also clears the existing rows below the cursor; any other mode clears the rows above it
  // instead.
  if (mode == 0) {
    fillArea(row_ + 1, 0, rows - row_ - 1, columns_, Cell{' ', attr});
  } else {
    fillArea(0, 0, std::min(row_, rows), columns_, Cell{' ', attr});
  }
}

void Screen::clearScreen() {
  wrapPending_ = false;
  row_ = 0;
  column_ = 0;
  // An empty page is reused, so repeated clears add no blank pages.
  if (!pages_.back().rows.empty()) {
    pages_.emplace_back();
  }
}

void Screen::insertBlanks(int count) {
  wrapPending_ = false;
  if (Row* row = rowForWriting(row_)) {
    // The count is capped at the cells from the cursor to the end of the row.
    const int moved = std::clamp(count, 0, columns_ - column_);
    const auto cursor = row->begin() + column_;
    std::move_backward(cursor, row->end() - moved, row->end());
    std::fill(cursor, cursor + moved, Cell{' ', attr});
  }
}

void Screen::deleteCharacters(int count) {
  wrapPending_ = false;
  if (Row* row = rowForWriting(row_)) {
    const int removed = std::clamp(count, 0, columns_ - column_);
    const auto cursor = row->begin() + column_;
    std::move(cursor + removed, row->end(), cursor);
    std::fill(row->end() - removed, row->end(), Cell{' ', attr});
  }
}

void Screen::eraseCharacters(int count) {
  wrapPending_ = false;
  fillArea(row_, column_, 1, count, Cell{' ', attr});
}

void Screen::fillArea(int top, int left, int rows, int cols, Cell cell) {
  top = std::clamp(top, 0, kMaxLines);
  left = std::clamp(left, 0, columns_);
  // Each size is clamped before it is added, which keeps the sums from overflowing. Filling stops
  // at the first row that cannot be created.
  const int bottom = std::min(kMaxLines, top + std::clamp(rows, 0, kMaxLines));
  const int right = std::min(columns_, left + std::clamp(cols, 0, columns_));
  for (int r = top; r < bottom && left < right; ++r) {
    Row* row = rowForWriting(r);
    if (row == nullptr) {
      return;
    }
    std::fill(row->begin() + left, row->begin() + right, cell);
  }
}

void Screen::scrollArea(int top, int left, int bottom, int right, int lines) {
  top = std::clamp(top, 0, kMaxLines - 1);
  bottom = std::clamp(bottom, top, kMaxLines - 1);
  left = std::clamp(left, 0, columns_ - 1);
  right = std::clamp(right, left, columns_ - 1);
  const int height = bottom - top + 1;
  const int width = right - left + 1;
  const int shift = std::clamp(lines, -height, height);
  // Creating the bottom row also creates every row above it, so copyRow can index every row in the
  // area.
  if (shift == 0 || rowForWriting(bottom) == nullptr) {
    return;
  }
  auto& rows = pages_.back().rows;
  const auto copyRow = [&](int from, int to) {
    const auto source = rows[static_cast<std::size_t>(from)].begin() + left;
    std::copy(source, source + width,
              rows[static_cast<std::size_t>(to)].begin() + left);
  };
  if (shift > 0) {
    for (int r = top; r + shift <= bottom; ++r) {
      copyRow(r + shift, r);
    }
    fillArea(bottom - shift + 1, left, shift, width, Cell{' ', attr});
  } else {
    for (int r = bottom; r + shift >= top; --r) {
      copyRow(r + shift, r);
    }
    fillArea(top, left, -shift, width, Cell{' ', attr});
  }
}

std::vector<Page> Screen::pages() const {
  std::vector<Page> result;
  for (const auto& page : pages_) {
    std::size_t used = page.rows.size();
    // Only trailing rows whose every cell equals Cell{} are dropped, and a page left with no rows
    // is left out of the result altogether.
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

void ScreenReading::warn(std::size_t offset, const std::string& text) {
  // Only the first kMaxWarnings warnings are kept with their offsets; the rest are only counted.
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

}  // namespace murel
