#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace murel {

inline constexpr int kColumns = 80;
// Bulletins and graphs run to a few hundred lines; the cap keeps a garbage
// file (a stream of line feeds or cursor moves) from eating the memory.
inline constexpr int kMaxLines = 10000;
// A fresh screen is light gray on black, the PC's power-on attribute.
inline constexpr std::uint8_t kDefaultAttr = 0x07;

// One character cell: a CP437 byte and a PC text attribute.
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = kDefaultAttr;
  bool operator==(const Cell&) const = default;
};

using Row = std::array<Cell, kColumns>;

// What one clear screen shows until the next: rows from the top.
struct Page {
  std::vector<Row> rows;
  bool operator==(const Page&) const = default;
};

// An 80-column terminal that never scrolls anything away: each clear screen
// starts a new page, and a page grows downwards as far as the text goes.
// Wrapping is deferred as on a VT100: a character in the last column leaves
// the cursor there, and only the next printable character moves to the next
// line, so a full 80-column line followed by a line end takes one line.
class Screen {
 public:
  Screen();

  void put(std::uint8_t ch);  // a character in the current attribute
  void carriageReturn();
  void lineFeed();  // down one line; the column stays
  void tab();       // to the next multiple of 8
  void up(int count);
  void down(int count);
  void left(int count);
  void right(int count);
  // 1-based, as terminals count; values outside the screen are clamped.
  void moveTo(int row, int column);
  // Blanks in the current attribute from the cursor to the end of the line.
  void clearToEndOfLine();
  // A clear screen on a page that holds nothing yet changes nothing.
  void clearScreen();

  std::uint8_t attr = kDefaultAttr;
  int row() const { return row_; }
  int column() const { return column_; }
  // True once kMaxLines lines are used; later output is dropped.
  bool full() const { return full_; }
  // What the pages show: a page's blank rows at its bottom are left out,
  // and so is a page that shows nothing at all.
  std::vector<Page> pages() const;

 private:
  Row* rowForWriting();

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
  std::vector<std::string> warnings;
  std::size_t moreWarnings = 0;

  void warn(std::size_t offset, const std::string& text);
  // A byte that both file kinds treat alike: a line end, tab, backspace or
  // bell acts on the screen, a printable byte is shown, and any other
  // control byte is skipped with a warning naming `offset`.
  void playPlain(std::uint8_t byte, std::size_t offset);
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

// Where two page lists first differ, as "page P row R column C: ..."; empty
// when they are equal. For test failures and the like.
std::string firstDifference(const std::vector<Page>& expected,
                            const std::vector<Page>& actual);

}  // namespace murel
