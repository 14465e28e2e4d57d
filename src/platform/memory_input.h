/*
 * Serves reads from an owned string through a single position that both read() and seek() move.
 * seek() clamps its offset to the size, so the position never passes the end. readError() is never
 * overridden and stays empty.
 */
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace murel {

// An InputFile over bytes held in memory.
class MemoryInput : public InputFile {
 public:
  explicit MemoryInput(std::string bytes) : bytes_(std::move(bytes)) {}
  std::size_t read(char* buffer, std::size_t size) override {
    // At the end, count is zero and read() returns 0.
    const std::size_t count = std::min(size, bytes_.size() - pos_);
    std::copy_n(bytes_.data() + pos_, count, buffer);
    pos_ += count;
    return count;
  }
  bool seek(std::uint64_t offset) override {
    pos_ = static_cast<std::size_t>(
        std::min<std::uint64_t>(offset, bytes_.size()));
    return true;
  }
  std::uint64_t size() const override { return bytes_.size(); }

 private:
  std::string bytes_;
  std::size_t pos_ = 0;
};

}  // namespace murel
