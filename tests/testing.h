#pragma once

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Helpers shared by the tests that compare whole files byte for byte.
namespace murel::testing {

// The whole file as bytes; empty when it cannot be read.
inline std::string readBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// The folders of `casesDir` that hold a case.txt, in name order: one golden
// case each.
inline std::vector<std::string> caseNames(
    const std::filesystem::path& casesDir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(casesDir)) {
    if (std::filesystem::exists(entry.path() / "case.txt")) {
      names.push_back(entry.path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The bytes around `offset` in hex, the one at `offset` in brackets.
inline std::string hexContext(const std::string& bytes, std::size_t offset) {
  const std::size_t from = offset < 16 ? 0 : offset - 16;
  const std::size_t to = std::min(bytes.size(), offset + 16);
  std::string hex;
  for (std::size_t i = from; i < to; ++i) {
    char cell[8];
    std::snprintf(cell, sizeof cell, i == offset ? "[%02X]" : " %02X",
                  static_cast<unsigned char>(bytes[i]));
    hex += cell;
  }
  return hex;
}

// Empty when equal; otherwise the first differing offset with the bytes
// around it on both sides, for a failure message.
inline std::string byteDifference(const std::string& expected,
                                  const std::string& actual) {
  if (expected == actual) {
    return {};
  }
  const auto mismatch = std::mismatch(expected.begin(), expected.end(),
                                      actual.begin(), actual.end());
  const auto offset =
      static_cast<std::size_t>(mismatch.first - expected.begin());
  std::ostringstream report;
  report << "first difference at offset " << offset << " (expected "
         << expected.size() << " bytes, got " << actual.size() << ")\n"
         << "  expected:" << hexContext(expected, offset) << "\n"
         << "  actual:  " << hexContext(actual, offset);
  return report.str();
}

}  // namespace murel::testing
