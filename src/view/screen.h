#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace murel {

// Bulletins and most ANSI art are 80 columns wide; a SAUCE record can say
// otherwise, up to kMaxColumns.
inline constexpr int kColumns = 80;
inline constexpr int kMaxColumns = 255;
// Bulletins and graphs run to a few hundred lines; the cap keeps a garbage
// file (a stream of line feeds or cursor moves) from eating the memory.
inline constexpr int kMaxLines = 10000;
// A fresh screen is light gray on black, the PC's power-on attribute.
inline constexpr std::uint8_t kDefaultAttr = 0x07;

// One character cell: a CP437 byte and a PC text attribute. Bit 7 of the
// attribute blinks, or on an iCE picture brightens the background.
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = kDefaultAttr;
  bool operator==(const Cell&) const = default;
};

// One screen line, as many cells as the picture has columns.
using Row = std::vector<Cell>;

// What one clear screen shows until the next: rows from the top.
struct Page {
  std::vector<Row> rows;
  bool operator==(const Page&) const = default;
};

// Everything a file shows, as the writers take it.
struct Picture {
  std::vector<Page> pages;
  int columns = kColumns;
  // Bit 7 of an attribute is a bright background rather than blinking
  // (the "iCE colours" of ANSI art).
  bool iceColors = false;
  bool operator==(const Picture&) const = default;
};

// A terminal `columns` wide that never scrolls anything away: each clear
// screen starts a new page, and a page grows downwards as far as the text
// goes. Wrapping is deferred as on a VT100: a character in the last column
// leaves the cursor there, and only the next printable character moves to
// the next line, so a full line followed by a line end takes one line.
class Screen {
 public:
  explicit Screen(int columns = kColumns);

  // A character in the current attribute; in insert mode the rest of the
  // line moves right to make room.
  void put(std::uint8_t ch);
  void carriageReturn();
  void lineFeed();  // down one line; the column stays
  void tab();       // to the next multiple of 8
  void up(int count);
  void down(int count);
  void left(int count);
  void right(int count);
  // 1-based, as terminals count; values outside the screen are clamped.
  void moveTo(int row, int column);
  // Blanks in the current attribute: from the cursor to the end of the line
  // (0), from the start of the line to the cursor (1) or the whole line (2).
  void clearInLine(int mode);
  // The same from the cursor to the end of the page or from its start; a
  // whole clear screen is clearScreen().
  void clearInPage(int mode);
  void clearToEndOfLine() { clearInLine(0); }
  // A clear screen on a page that holds nothing yet changes nothing.
  void clearScreen();
  // `count` blanks at the cursor, the rest of the line moving right; the
  // cursor stays.
  void insertBlanks(int count);
  // `count` characters at the cursor removed, the rest of the line moving
  // left and blanks coming in at its end.
  void deleteCharacters(int count);
  // `count` characters from the cursor on blanked in place.
  void eraseCharacters(int count);
  // The rectangle of `rows` by `cols` cells whose top left corner is at
  // 0-based (top, left), filled with `cell`; clipped to the screen.
  void fillArea(int top, int left, int rows, int cols, Cell cell);
  // The rectangle between 0-based (top, left) and (bottom, right),
  // inclusive, moved up `lines` lines (down for a negative count); the
  // lines that come in are blanks in the current attribute.
  void scrollArea(int top, int left, int bottom, int right, int lines);

  std::uint8_t attr = kDefaultAttr;
  bool insertMode = false;
  int row() const { return row_; }
  int column() const { return column_; }
  int columns() const { return columns_; }
  // The rows the current page has so far.
  int pageRows() const;
  // True once kMaxLines lines are used; later output is dropped.
  bool full() const { return full_; }
  // What the pages show: a page's blank rows at its bottom are left out,
  // and so is a page that shows nothing at all.
  std::vector<Page> pages() const;

 private:
  // The page's row `row`, made when missing; nullptr past the line cap.
  Row* rowForWriting(int row);

  int columns_;
  std::vector<Page> pages_;
  int row_ = 0;
  int column_ = 0;
  bool wrapPending_ = false;
  int linesUsed_ = 0;
  bool full_ = false;
};

// What a reader leaves behind: the screen, and one line per part of the
// input that it did not understand and skipped (at most kMaxWarnings, then
// a count of the rest).
inline constexpr std::size_t kMaxWarnings = 20;
struct ScreenReading {
  Screen screen;
  bool iceColors = false;
  std::vector<std::string> warnings;
  std::size_t moreWarnings = 0;

  void warn(std::size_t offset, const std::string& text);
  Picture picture() const {
    return {screen.pages(), screen.columns(), iceColors};
  }
};

// Plays input until `step` says the text ended, `pos` reaches `size` or the
// screen is full; a full screen is reported as one warning.
template <typename Step>
void playUntilEnd(ScreenReading& reading, const std::size_t& pos,
                  std::size_t size, Step step) {
  while (pos < size && !reading.screen.full()) {
    if (!step()) {
      break;
    }
  }
  if (reading.screen.full()) {
    reading.warn(pos, "more than " + std::to_string(kMaxLines) +
                          " lines; the rest is not shown");
  }
}

// The number of lines of all pages together.
std::size_t lineCount(const std::vector<Page>& pages);

// "0x1B": how warnings and test failures name a byte.
std::string hexByte(std::uint8_t value);

}  // namespace murel
