#include "view/avatar_reader.h"

#include <cctype>

#include "view/ansi_sequences.h"
#include "view/text_file.h"

namespace murel {

namespace {

constexpr unsigned char kAvatarCommand = 0x16;  // ^V, the AVATAR/0 lead-in
constexpr unsigned char kRepeat = 0x19;         // ^Y char count
constexpr unsigned char kClearScreen = 0x0C;
constexpr unsigned char kBoardControl = 0x0F;  // 0x0F and a letter: for the BBS
constexpr unsigned char kEscape = 0x1B;
// An AVATAR/0 clear screen leaves cyan on black in force.
constexpr std::uint8_t kAttrAfterClear = 0x03;

class AvatarPlayer {
 public:
  explicit AvatarPlayer(std::string_view file) {
    const TextFile text = openText(file, result_);
    bytes_ = text.bytes;
    result_.iceColors = text.iceColors;
  }

  ScreenReading play() {
    playUntilEnd(result_, pos_, bytes_.size(), [this] { return step(); });
    return std::move(result_);
  }

 private:
  // Handles the item at pos_; false when the text ends there.
  bool step() {
    Screen& screen = result_.screen;
    const std::size_t start = pos_;
    const auto byte = static_cast<unsigned char>(bytes_[pos_++]);
    switch (byte) {
      case kAvatarCommand:
        return command(start);
      case kRepeat: {
        std::string_view args;
        if (!take(2, args, start, "^Y")) {
          return false;
        }
        repeat(args.substr(0, 1), static_cast<unsigned char>(args[1]), start);
        return true;
      }
      case kClearScreen:
        screen.insertMode = false;
        screen.clearScreen();
        screen.attr = kAttrAfterClear;
        sequences_.attributeSet();
        return true;
      case kBoardControl:
        if (pos_ < bytes_.size() &&
            std::isalpha(static_cast<unsigned char>(bytes_[pos_]))) {
          skipControlLine();
        } else {
          result_.warn(start, "control byte 0x0F skipped");
        }
        return true;
      case kEscape:
        sequences_.play(bytes_, pos_, start, result_);
        return true;
      case kEndOfText:
        return false;
      case 0x01:  // the board's own marks: nothing to show
      case 0x04:
      case 0x0B:
        return true;
      default:
        playPlain(byte, start);
        return true;
    }
  }

  // A byte with no command of its own: a line end, tab, backspace or bell
  // acts on the screen, a printable byte is shown, and any other control
  // byte is skipped with a warning.
  void playPlain(std::uint8_t byte, std::size_t offset) {
    Screen& screen = result_.screen;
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
          result_.warn(offset, "control byte " + hexByte(byte) + " skipped");
        } else {
          screen.put(byte);
        }
    }
  }

  // `pattern` shown `times` times (^Y and ^V^Y). A control byte has no
  // glyph here: the repeat is skipped with a warning.
  void repeat(std::string_view pattern, int times, std::size_t start) {
    for (const char ch : pattern) {
      if (static_cast<unsigned char>(ch) < 0x20) {
        result_.warn(start, "repeat of control byte " +
                                hexByte(static_cast<unsigned char>(ch)) +
                                " skipped");
        return;
      }
    }
    for (; times > 0 && !result_.screen.full(); --times) {
      for (const char ch : pattern) {
        result_.screen.put(static_cast<unsigned char>(ch));
      }
    }
  }

  // ^V and what follows it.
  bool command(std::size_t start) {
    Screen& screen = result_.screen;
    std::string_view code;
    if (!take(1, code, start, "^V")) {
      return false;
    }
    const auto number = static_cast<unsigned char>(code[0]);
    // Insert mode lasts until the next command other than a repeat.
    if (number != 0x19) {
      screen.insertMode = false;
    }
    std::string_view args;
    const auto arg = [&args](std::size_t i) {
      return static_cast<int>(static_cast<unsigned char>(args[i]));
    };
    switch (number) {
      case 0x01:
        if (!take(1, args, start, "^V^A")) {
          return false;
        }
        // All eight bits: murel2 writes a blinking attribute this way too.
        screen.attr = static_cast<std::uint8_t>(arg(0));
        sequences_.attributeSet();
        return true;
      case 0x02:
        screen.attr |= 0x80;
        return true;
      case 0x03:
        screen.up(1);
        return true;
      case 0x04:
        screen.down(1);
        return true;
      case 0x05:
        screen.left(1);
        return true;
      case 0x06:
        screen.right(1);
        return true;
      case 0x07:
        screen.clearToEndOfLine();
        return true;
      case 0x08:
        if (!take(2, args, start, "^V^H")) {
          return false;
        }
        screen.moveTo(arg(0), arg(1));
        return true;
      case 0x09:
        screen.insertMode = true;
        return true;
      case 0x0A:  // lines, then the area's corners, 1-based
      case 0x0B:
        if (!take(5, args, start, number == 0x0A ? "^V^J" : "^V^K")) {
          return false;
        }
        screen.scrollArea(arg(1) - 1, arg(2) - 1, arg(3) - 1, arg(4) - 1,
                          number == 0x0A ? arg(0) : -arg(0));
        return true;
      case 0x0C:  // attribute, lines, columns from the cursor
        if (!take(3, args, start, "^V^L")) {
          return false;
        }
        screen.attr = static_cast<std::uint8_t>(arg(0));
        sequences_.attributeSet();
        screen.fillArea(screen.row(), screen.column(), arg(1), arg(2),
                        Cell{' ', screen.attr});
        return true;
      case 0x0D:  // attribute, character, lines, columns from the cursor
        if (!take(4, args, start, "^V^M")) {
          return false;
        }
        screen.attr = static_cast<std::uint8_t>(arg(0));
        sequences_.attributeSet();
        if (arg(1) < 0x20) {
          result_.warn(start, "area of control byte " +
                                  hexByte(static_cast<std::uint8_t>(arg(1))) +
                                  " skipped");
          return true;
        }
        screen.fillArea(screen.row(), screen.column(), arg(2), arg(3),
                        Cell{static_cast<std::uint8_t>(arg(1)), screen.attr});
        return true;
      case 0x0E:
        screen.deleteCharacters(1);
        return true;
      case 0x19: {  // the pattern's length, the pattern, the count
        if (!take(1, args, start, "^V^Y")) {
          return false;
        }
        std::string_view pattern;
        std::string_view times;
        if (!take(static_cast<std::size_t>(arg(0)), pattern, start, "^V^Y") ||
            !take(1, times, start, "^V^Y")) {
          return false;
        }
        repeat(pattern, static_cast<unsigned char>(times[0]), start);
        return true;
      }
      default:
        result_.warn(
            start, "unknown AVATAR command ^V " + hexByte(number) + " skipped");
        return true;
    }
  }

  // The next `count` argument bytes of the command that began at `start`;
  // false, with a warning, when the file ends first.
  bool take(std::size_t count, std::string_view& args, std::size_t start,
            const char* name) {
    if (bytes_.size() - pos_ < count) {
      result_.warn(start, std::string(name) + " cut short by the end of file");
      pos_ = bytes_.size();
      return false;
    }
    args = bytes_.substr(pos_, count);
    pos_ += count;
    return true;
  }

  // The board's control lines ("\x0fF<word> " opens a bulletin with no line
  // end after it, "\x0fS<word>\n" chains to a menu or file): the letter and
  // one word, with the blank or line end that closes it. Another control
  // byte ends the word too and is then played as usual.
  void skipControlLine() {
    ++pos_;
    while (pos_ < bytes_.size()) {
      const auto byte = static_cast<unsigned char>(bytes_[pos_]);
      if (byte == ' ' || byte == '\n') {
        ++pos_;
        return;
      }
      if (byte < 0x20) {
        return;
      }
      ++pos_;
    }
  }

  std::string_view bytes_;
  std::size_t pos_ = 0;
  AnsiSequences sequences_;
  ScreenReading result_;
};

}  // namespace

ScreenReading readAvatar(std::string_view file) {
  return AvatarPlayer(file).play();
}

}  // namespace murel
