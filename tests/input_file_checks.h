#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/file_system.h"

// Checks of an input file that every platform's file system must pass.
namespace murel::testing {

// A last-run file's trailer is read where it lies, then its entries from
// the start: each read must go on from where seek() last sent the file.
// `path` must hold "0123456789".
inline void expectReadsGoOnWhereSeekSentThem(FileSystem& fs,
                                             const std::string& path) {
  std::string error;
  auto file = fs.openInput(path, error);
  ASSERT_NE(nullptr, file) << error;
  const auto readFrom = [&](std::uint64_t offset) {
    std::string bytes(16, '\0');
    EXPECT_TRUE(file->seek(offset)) << file->readError();
    bytes.resize(file->read(bytes.data(), 4));
    return bytes;
  };
  EXPECT_EQ("89", readFrom(8));
  EXPECT_EQ("2345", readFrom(2));
  EXPECT_EQ("", readFrom(40));
  EXPECT_EQ("0123", readFrom(0));
  EXPECT_EQ("", file->readError());
}

}  // namespace murel::testing
