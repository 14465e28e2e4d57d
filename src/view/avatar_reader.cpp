#include "view/avatar_reader.h"

#include <cctype>

namespace murel {

namespace {

constexpr unsigned char kAvatarCommand = 0x16;  // ^V, the AVATAR/0 lead-in
constexpr unsigned char kRepeat = 0x19;         // ^Y char count
constexpr unsigned char kClearScreen = 0x0C;
constexpr unsigned char kBoardControl = 0x0F;  // 0x0F and a letter: for the BBS
constexpr unsigned char kEndOfText = 0x1A;
// An AVATAR/0 clear screen leaves cyan on black in force.
constexpr std::uint8_t kAttrAfterClear = 0x03;

class AvatarPlayer {
 public:
  explicit AvatarPlayer(std::string_view bytes) : bytes_(bytes) {}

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
        const auto ch = static_cast<unsigned char>(args[0]);
        if (ch < 0x20) {
          result_.warn(start,
                       "repeat of control byte " + hexByte(ch) + " skipped");
          return true;
        }
        for (int n = static_cast<unsigned char>(args[1]); n > 0; --n) {
          screen.put(ch);
        }
        return true;
      }
      case kClearScreen:
        screen.clearScreen();
        screen.attr = kAttrAfterClear;
        return true;
      case kBoardControl:
        if (pos_ < bytes_.size() &&
            std::isalpha(static_cast<unsigned char>(bytes_[pos_]))) {
          skipControlLine();
        } else {
          result_.warn(start, "control byte 0x0F skipped");
        }
        return true;
      case kEndOfText:
        return false;
      case 0x01:  // the board's own marks: nothing to show
      case 0x04:
      case 0x0B:
        return true;
      default:
        result_.playPlain(byte, start);
        return true;
    }
  }

  // ^V and what follows it.
  bool command(std::size_t start) {
    Screen& screen = result_.screen;
    std::string_view code;
    if (!take(1, code, start, "^V")) {
      return false;
    }
    std::string_view args;
    switch (code[0]) {
      case 0x01:
        if (!take(1, args, start, "^V^A")) {
          return false;
        }
        // All eight bits: murel2 writes a blinking attribute this way too.
        screen.attr = static_cast<std::uint8_t>(args[0]);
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
        screen.moveTo(static_cast<unsigned char>(args[0]),
                      static_cast<unsigned char>(args[1]));
        return true;
      default:
        result_.warn(start, "unknown AVATAR command ^V " +
                                hexByte(static_cast<unsigned char>(code[0])) +
                                " skipped");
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
  ScreenReading result_;
};

}  // namespace

ScreenReading readAvatar(std::string_view bytes) {
  return AvatarPlayer(bytes).play();
}

}  // namespace murel
