#include "platform/text_mode.h"

namespace murel {

std::string toTextMode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() + text.size() / 32);
  for (char c : text) {
    if (c == '\n') {
      bytes += '\r';
    }
    bytes += c;
  }
  return bytes;
}

TextAppend planTextAppend(std::string_view tail, std::string_view line) {
  TextAppend plan;
  while (plan.cutBytes < tail.size() &&
         tail[tail.size() - 1 - plan.cutBytes] == '\x1a') {
    ++plan.cutBytes;
  }
  tail.remove_suffix(plan.cutBytes);
  if (!tail.empty() && tail.back() != '\n') {
    plan.bytes = "\r\n";
  }
  plan.bytes += line;
  return plan;
}

int TextReader::get() {
  while (!ended_) {
    if (pos_ == size_) {
      size_ = file_.read(buffer_, sizeof buffer_);
      pos_ = 0;
      if (size_ == 0) {
        ended_ = true;
        break;
      }
    }
    const auto c = static_cast<unsigned char>(buffer_[pos_++]);
    if (c == 0x1A) {
      ended_ = true;
      break;
    }
    if (c != '\r') {
      return c;
    }
  }
  return -1;
}

bool TextReader::readLine(std::string& line, std::size_t maxChars) {
  line.clear();
  while (line.size() < maxChars) {
    const int c = get();
    if (c < 0) {
      break;
    }
    line += static_cast<char>(c);
    if (c == '\n') {
      break;
    }
  }
  return !line.empty();
}

}  // namespace murel
