/*
 * Converts text to and from text-mode files, whose lines end in CR LF and whose text stops at a
 * 0x1A byte, and plans appends to such files.
 */
#include "platform/text_mode.h"

#include <algorithm>
#include <cstring>

namespace murel {

std::string toTextMode(std::string_view text) {
  std::string bytes;
  // Reserves room for one added CR per 32 bytes; more line ends than that only cost a regrowth.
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
  // Counts 0x1A bytes back from the end: a tail "ab\x1a\x1a" gives cutBytes 2 and leaves "ab",
  // which lacks "\n", so CR LF goes before the line.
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

bool TextEndFinder::add(std::string_view block) {
  // find returns npos when the block holds no 0x1A, so min yields the whole block as text.
  const std::size_t used = std::min(block.find('\x1a'), block.size());
  if (used >= sizeof tail_) {
    std::memcpy(tail_, block.data() + used - sizeof tail_, sizeof tail_);
    tailSize_ = sizeof tail_;
  } else if (used > 0) {
    // Keeps only as many old tail bytes as fit beside the new ones: with 60 held and 10 new, the
    // last 54 move to the front and the 10 follow.
    const std::size_t keep = std::min(tailSize_, sizeof tail_ - used);
    std::memmove(tail_, tail_ + tailSize_ - keep, keep);
    std::memcpy(tail_ + keep, block.data(), used);
    tailSize_ = keep + used;
  }
  textBytes_ += used;
  return used < block.size() || block.empty();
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
    // CR bytes are dropped wherever they stand, not only before LF.
    if (c != '\r') {
      return c;
    }
  }
  return -1;
}

bool TextReader::readLine(std::string& line, std::size_t maxChars) {
  line.clear();
  // Stops at maxChars even mid-line; the rest of that line comes on the next call.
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
