#include "view/ansi_reader.h"

#include <algorithm>
#include <vector>

#include "view/ansi_writer.h"

namespace murel {

namespace {

constexpr unsigned char kEscape = 0x1B;
constexpr unsigned char kEndOfText = 0x1A;
// Larger numbers in a sequence are cut here; no screen is that big.
constexpr int kMaxParameter = 99999;

int pcColorOf(int ansiColor) {
  // The ANSI and PC orders are each other's inverse.
  return ansiColorOf(ansiColor);
}

class AnsiPlayer {
 public:
  explicit AnsiPlayer(std::string_view bytes) : bytes_(bytes) {}

  ScreenReading play() {
    playUntilEnd(result_, pos_, bytes_.size(), [this] { return step(); });
    return std::move(result_);
  }

 private:
  bool step() {
    const std::size_t start = pos_;
    const auto byte = static_cast<unsigned char>(bytes_[pos_++]);
    switch (byte) {
      case kEscape:
        escape(start);
        return true;
      case kEndOfText:
        return false;
      default:
        result_.playPlain(byte, start);
        return true;
    }
  }

  void escape(std::size_t start) {
    if (pos_ >= bytes_.size() || bytes_[pos_] != '[') {
      result_.warn(start, "ESC without [ skipped");
      return;
    }
    ++pos_;
    std::vector<int> params;
    int current = -1;  // -1: the parameter was left out
    bool privateMode = false;
    while (pos_ < bytes_.size()) {
      const auto byte = static_cast<unsigned char>(bytes_[pos_++]);
      if (byte >= '0' && byte <= '9') {
        current =
            std::min(kMaxParameter, std::max(current, 0) * 10 + (byte - '0'));
      } else if (byte == ';') {
        params.push_back(current);
        current = -1;
      } else if (byte >= 0x3C && byte <= 0x3F) {
        privateMode = true;
      } else if (byte >= 0x40 && byte <= 0x7E) {
        params.push_back(current);
        if (privateMode) {
          result_.warn(start, "private ANSI sequence skipped");
        } else {
          perform(static_cast<char>(byte), params, start);
        }
        return;
      } else if (byte < 0x20 || byte > 0x7E) {
        --pos_;  // played as usual after the broken sequence
        break;
      }
    }
    result_.warn(start, "ANSI sequence cut short");
  }

  static int param(const std::vector<int>& params, std::size_t index,
                   int fallback) {
    if (index >= params.size() || params[index] < 0) {
      return fallback;
    }
    return params[index];
  }

  void perform(char final, const std::vector<int>& params, std::size_t start) {
    Screen& screen = result_.screen;
    switch (final) {
      case 'm':
        for (const int code : params) {
          select(code < 0 ? 0 : code, start);
        }
        return;
      case 'H':
      case 'f':
        screen.moveTo(param(params, 0, 1), param(params, 1, 1));
        return;
      case 'A':
        screen.up(param(params, 0, 1));
        return;
      case 'B':
        screen.down(param(params, 0, 1));
        return;
      case 'C':
        screen.right(param(params, 0, 1));
        return;
      case 'D':
        screen.left(param(params, 0, 1));
        return;
      case 'J':
        if (param(params, 0, 0) == 2) {
          screen.clearScreen();
          return;
        }
        break;
      case 'K':
        if (param(params, 0, 0) == 0) {
          screen.clearToEndOfLine();
          return;
        }
        break;
      case 's':
        savedRow_ = screen.row();
        savedColumn_ = screen.column();
        return;
      case 'u':
        screen.moveTo(savedRow_ + 1, savedColumn_ + 1);
        return;
      default:
        break;
    }
    result_.warn(start,
                 std::string("ANSI sequence ending in ") + final + " skipped");
  }

  void select(int code, std::size_t start) {
    std::uint8_t& attr = result_.screen.attr;
    if (code == 0) {
      attr = kDefaultAttr;
    } else if (code == 1) {
      attr |= 0x08;
    } else if (code == 22) {
      attr &= static_cast<std::uint8_t>(~0x08);
    } else if (code == 5 || code == 6) {
      attr |= 0x80;
    } else if (code == 25) {
      attr &= 0x7F;
    } else if (code >= 30 && code <= 37) {
      attr = static_cast<std::uint8_t>((attr & 0xF8) | pcColorOf(code - 30));
    } else if (code == 39) {
      attr = static_cast<std::uint8_t>((attr & 0xF8) | 7);
    } else if (code >= 40 && code <= 47) {
      attr = static_cast<std::uint8_t>((attr & 0x8F) |
                                       (pcColorOf(code - 40) << 4));
    } else if (code == 49) {
      attr &= 0x8F;
    } else {
      result_.warn(start, "colour code " + std::to_string(code) + " skipped");
    }
  }

  std::string_view bytes_;
  std::size_t pos_ = 0;
  int savedRow_ = 0;
  int savedColumn_ = 0;
  ScreenReading result_;
};

}  // namespace

ScreenReading readAnsi(std::string_view bytes) {
  return AnsiPlayer(bytes).play();
}

}  // namespace murel
