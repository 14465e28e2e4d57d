/*
 * Turns an ANSI-BBS byte stream into a ScreenReading. AnsiPlayer takes the text bytes and the iCE
 * flag from openText. playUntilEnd then calls step for each item: step acts on line ends and tab,
 * hands each ESC to AnsiSequences, and puts every other byte on the screen.
 */
#include "view/ansi_reader.h"

#include "view/ansi_sequences.h"
#include "view/text_file.h"

namespace murel {

namespace {

constexpr unsigned char kEscape = 0x1B;

class AnsiPlayer {
 public:
  explicit AnsiPlayer(std::string_view file) {
    const TextFile text = openText(file, result_);
    bytes_ = text.bytes;
    result_.iceColors = text.iceColors;
  }

  ScreenReading play() {
    playUntilEnd(result_, pos_, bytes_.size(), [this] { return step(); });
    return std::move(result_);
  }

 private:
  bool step() {
    Screen& screen = result_.screen;
    const std::size_t start = pos_;
    // pos_ moves past the byte before the switch, so AnsiSequences::play gets the position just
    // after the ESC while start still marks the ESC for warnings.
    const auto byte = static_cast<unsigned char>(bytes_[pos_++]);
    switch (byte) {
      case kEscape:
        sequences_.play(bytes_, pos_, start, result_);
        return true;
      case kEndOfText:
        return false;
      case '\n':
        screen.carriageReturn();
        screen.lineFeed();
        return true;
      case '\r':
        screen.carriageReturn();
        return true;
      case '\t':
        screen.tab();
        return true;
      case 0x00:
        screen.put(' ');
        return true;
      default:
        screen.put(byte);
        return true;
    }
  }

  std::string_view bytes_;
  std::size_t pos_ = 0;
  AnsiSequences sequences_;
  ScreenReading result_;
};

}  // namespace

ScreenReading readAnsi(std::string_view file) {
  return AnsiPlayer(file).play();
}

}  // namespace murel
