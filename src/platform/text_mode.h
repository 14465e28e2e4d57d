#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace murel {

// The bytes of `text` as a text-mode file holds them: every "\n" becomes
// CR LF, whatever platform we run on.
std::string toTextMode(std::string_view text);

// How a line is appended to a text-mode file that ends with `tail` (its last
// bytes): how many 0x1A bytes to cut from its end, since a reader would stop
// at them and never see the line, and the bytes to write, with a line end
// first when the file's last line lacks one.
struct TextAppend {
  std::size_t cutBytes = 0;
  std::string bytes;
};
TextAppend planTextAppend(std::string_view tail, std::string_view line);

// Finds where the text of a text-mode file ends (at its first 0x1A, else at
// the end of the file) while the file is read block by block, and keeps the
// last bytes before that point for planTextAppend.
class TextEndFinder {
 public:
  // Takes the next block read from the file; true once the end of the text
  // is known (an empty block is the end of the file).
  bool add(std::string_view block);
  // How many bytes of text come before the end found so far.
  std::uint64_t textBytes() const { return textBytes_; }
  std::string_view tail() const { return {tail_, tailSize_}; }

 private:
  char tail_[64];
  std::size_t tailSize_ = 0;
  std::uint64_t textBytes_ = 0;
};

// Reads a text-mode file: every CR byte is dropped and a 0x1A byte ends the
// file. Memory stays at one block whatever the size of the file.
class TextReader {
 public:
  explicit TextReader(InputFile& file) : file_(file) {}
  // The next character, or -1 at the end of the text.
  int get();
  // Reads at most `maxChars` characters up to and including a "\n" into
  // `line` (as fgets does). False at the end of the text.
  bool readLine(std::string& line, std::size_t maxChars);

 private:
  InputFile& file_;
  char buffer_[65536];
  std::size_t size_ = 0;
  std::size_t pos_ = 0;
  bool ended_ = false;
};

}  // namespace murel
