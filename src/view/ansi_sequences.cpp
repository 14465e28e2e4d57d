/*
 * Parses the bytes after an ESC and plays them on a reading's screen, keeping the saved cursor and
 * reverse video between calls. play reads either a two-byte escape or an ESC [ sequence,
 * collecting parameters, a private marker and intermediates. It then calls perform, which
 * dispatches on the final byte. Colour codes go through select and private modes through
 * privateMode. Anything it does not act on adds a warning at the ESC's offset.
 */
#include "view/ansi_sequences.h"

#include <algorithm>
#include <string>

namespace murel {

namespace {

// Larger numbers in a sequence are cut here; no screen is that big.
constexpr int kMaxParameter = 99999;

// The ANSI and PC colour orders are each other's inverse.
std::uint8_t pcColorOf(int ansiColor) {
  // For example, ANSI colour 1 gives kPcOfAnsi[1] = 4. The & 7 keeps any index inside the table.
  constexpr std::uint8_t kPcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kPcOfAnsi[ansiColor & 7];
}

// A negative entry is a left-out parameter, so "ESC[;2H" holds {-1, 2} and gives row 1, column 2.
int param(const std::vector<int>& params, std::size_t index, int fallback) {
  if (index >= params.size() || params[index] < 0) {
    return fallback;
  }
  return params[index];
}

// A count: left out or 0 both mean 1, as terminals take them.
int count(const std::vector<int>& params) {
  // "ESC[0C" gives max(1, 0) = 1, the same as "ESC[C".
  return std::max(1, param(params, 0, 1));
}

// Bright (bit 3) and blink (bit 7) stay, and the two 3-bit colours change places: 0x1E becomes
// 0x08 | 0x60 | 0x01 = 0x69.
std::uint8_t swapColors(std::uint8_t attr) {
  return static_cast<std::uint8_t>((attr & 0x88) | (attr & 0x07) << 4 |
                                   (attr & 0x70) >> 4);
}

}  // namespace

void AnsiSequences::play(std::string_view bytes, std::size_t& pos,
                         std::size_t start, ScreenReading& reading) {
  // An ESC as the file's last byte has nothing to play.
  if (pos >= bytes.size()) {
    reading.warn(start, "ESC at the end of the file skipped");
    return;
  }
  const auto next = static_cast<unsigned char>(bytes[pos]);
  if (next != '[') {
    // ESC 7 and ESC 8 save and restore the cursor like ESC[s and ESC[u.
    if (next == '7' || next == '8') {
      ++pos;
      perform(next == '7' ? 's' : 'u', 0, {}, start, reading);
      return;
    }
    // Other escapes: intermediate bytes, then one final byte.
    std::size_t end = pos;
    while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x2F) {
      ++end;
    }
    // Without a final byte, pos stays just after the ESC, so the bytes that follow are played as
    // text.
    if (end < bytes.size() && bytes[end] >= 0x30 && bytes[end] <= 0x7E) {
      pos = end + 1;
    }
    reading.warn(start, "escape sequence without [ skipped");
    return;
  }
  ++pos;
  std::vector<int> params;
  int current = -1;  // -1: the parameter was left out
  char marker = 0;   // '?', '=', '<' or '>' before the parameters
  bool intermediate = false;
  while (pos < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[pos++]);
    if (byte >= '0' && byte <= '9') {
      // max turns a left-out -1 into 0 before the first digit, and min stops overflow. For
      // example, "12" gives 1 and then 12.
      current =
          std::min(kMaxParameter, std::max(current, 0) * 10 + (byte - '0'));
    } else if (byte == ';') {
      // Each ';' closes a parameter, so "1;;3" gives {1, -1, 3}.
      params.push_back(current);
      current = -1;
    } else if (byte >= 0x3C && byte <= 0x3F) {
      marker = static_cast<char>(byte);
    } else if (byte >= 0x20 && byte <= 0x2F) {
      intermediate = true;
    } else if (byte >= 0x40 && byte <= 0x7E) {
      // The final byte closes the last parameter too, so params is never empty here: "ESC[m" gives
      // {-1}, which select reads as 0.
      params.push_back(current);
      if (intermediate) {
        reading.warn(start, std::string("ANSI sequence ending in ") +
                                static_cast<char>(byte) + " skipped");
      } else {
        perform(static_cast<char>(byte), marker, params, start, reading);
      }
      return;
    } else {
      // The byte is left unread so the caller plays it. Running off the end of the file also ends
      // at the warning below.
      --pos;  // played as usual after the broken sequence
      break;
    }
  }
  reading.warn(start, "ANSI sequence cut short");
}

void AnsiSequences::perform(char final, char marker,
                            const std::vector<int>& params, std::size_t start,
                            ScreenReading& reading) {
  Screen& screen = reading.screen;
  // Only '?' sequences that privateMode accepts are played; every other marker is warned about.
  if (marker != 0) {
    if (marker == '?' && privateMode(final, params, reading)) {
      return;
    }
    reading.warn(start, std::string("ANSI sequence ") + marker + "..." + final +
                            " skipped");
    return;
  }
  switch (final) {
    case 'm':
      for (const int code : params) {
        select(code < 0 ? 0 : code, start, reading);
      }
      return;
    case 'H':
    case 'f':
      screen.moveTo(param(params, 0, 1), param(params, 1, 1));
      return;
    case 'A':
      screen.up(count(params));
      return;
    case 'B':
      screen.down(count(params));
      return;
    case 'C':
      screen.right(count(params));
      return;
    case 'D':
      screen.left(count(params));
      return;
    case 'E':
      screen.down(count(params));
      screen.carriageReturn();
      return;
    case 'F':
      screen.up(count(params));
      screen.carriageReturn();
      return;
    case 'G':
      // row() is 0-based and moveTo takes 1-based values, so the + 1 keeps the row.
      screen.moveTo(screen.row() + 1, param(params, 0, 1));
      return;
    case 'd':
      screen.moveTo(param(params, 0, 1), screen.column() + 1);
      return;
    case 'J': {
      const int mode = param(params, 0, 0);
      if (mode == 2) {
        screen.clearScreen();
        return;
      }
      // Negative parameters fall back to 0, so only mode 3 and above reach the warning.
      if (mode <= 1) {
        screen.clearInPage(mode);
        return;
      }
      break;
    }
    case 'K': {
      const int mode = param(params, 0, 0);
      if (mode <= 2) {
        screen.clearInLine(mode);
        return;
      }
      break;
    }
    case '@':
      screen.insertBlanks(count(params));
      return;
    case 'P':
      screen.deleteCharacters(count(params));
      return;
    case 'X':
      screen.eraseCharacters(count(params));
      return;
    case 'L':
    case 'M': {
      // The lines from the cursor's to the page's last move down (the page
      // grows) or up.
      const int lines = std::min(count(params), kMaxLines);
      // With the cursor on row 1 of a three-row page, ESC[L gives last = 2, an area of rows 1 to 3
      // and a shift of -1. Taking the larger value covers a cursor below the page's rows, and the
      // count is capped at kMaxLines.
      const int last = std::max(screen.row(), screen.pageRows() - 1);
      screen.scrollArea(screen.row(), 0, final == 'L' ? last + lines : last,
                        screen.columns() - 1, final == 'L' ? -lines : lines);
      screen.carriageReturn();
      return;
    }
    case 's':
      // The saved position is kept 0-based and starts at 0, 0. It is shared with ESC 7, and a
      // restore before any save goes to the top-left corner.
      savedRow_ = screen.row();
      savedColumn_ = screen.column();
      return;
    case 'u':
      screen.moveTo(savedRow_ + 1, savedColumn_ + 1);
      return;
    case 'n':  // a question to the terminal: nothing to show
      return;
    default:
      break;
  }
  reading.warn(start,
               std::string("ANSI sequence ending in ") + final + " skipped");
}

bool AnsiSequences::privateMode(char final, const std::vector<int>& params,
                                ScreenReading& reading) {
  // Only a single parameter with h or l is handled; false makes perform warn.
  if ((final != 'h' && final != 'l') || params.size() != 1) {
    return false;
  }
  switch (params[0]) {
    case 7:  // wrapping at the right margin, which stays on
      // "?7l" returns false, so turning wrap off is warned about.
      return final == 'h';
    case 25:  // the cursor shown or hidden: nothing on the screen
      return true;
    case 33:  // iCE colours in the terminals that know them
      reading.iceColors = final == 'h';
      return true;
    default:
      return false;
  }
}

void AnsiSequences::select(int code, std::size_t start,
                           ScreenReading& reading) {
  std::uint8_t& attr = reading.screen.attr;
  // In reverse video the colour codes land on the swapped halves.
  const int foregroundShift = reversed_ ? 4 : 0;
  const int backgroundShift = reversed_ ? 0 : 4;
  // Clears the three colour bits at shift and writes color there.
  const auto setColor = [&attr](int shift, std::uint8_t color) {
    attr =
        static_cast<std::uint8_t>((attr & ~(0x07 << shift)) | color << shift);
  };
  if (code == 0) {
    attr = kDefaultAttr;
    reversed_ = false;
  } else if (code == 1) {
    attr |= 0x08;
  } else if (code == 22) {
    attr &= static_cast<std::uint8_t>(~0x08);
  } else if (code == 5 || code == 6) {
    attr |= 0x80;
  } else if (code == 25) {
    attr &= 0x7F;
  } else if (code == 7 || code == 27) {
    // The colours are swapped only when the state changes, so a repeated 7 or a 27 outside reverse
    // video leaves attr as it is.
    if (reversed_ != (code == 7)) {
      attr = swapColors(attr);
      reversed_ = code == 7;
    }
  } else if (code >= 30 && code <= 37) {
    setColor(foregroundShift, pcColorOf(code - 30));
  } else if (code == 39) {
    setColor(foregroundShift, 7);
  } else if (code >= 90 && code <= 97) {
    setColor(foregroundShift, pcColorOf(code - 90));
    // The bright foregrounds also set bit 3, as bold does.
    attr |= 0x08;
  } else if (code >= 40 && code <= 47) {
    setColor(backgroundShift, pcColorOf(code - 40));
  } else if (code == 49) {
    setColor(backgroundShift, 0);
  } else {
    // For a code such as 38, the parameters after it are read as codes of their own.
    reading.warn(start, "colour code " + std::to_string(code) + " skipped");
  }
}

}  // namespace murel
