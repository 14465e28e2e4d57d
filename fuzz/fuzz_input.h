#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace murel::fuzzing {

// One fuzzer input holding several files: the pieces between lines that
// read "====". Seeds stay readable, and the fuzzer still reaches every split.
inline std::vector<std::string> splitFiles(const std::uint8_t* data,
                                           std::size_t size,
                                           std::size_t count) {
  constexpr std::string_view kSeparator = "\n====\n";
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> files;
  while (files.size() + 1 < count) {
    const auto at = rest.find(kSeparator);
    if (at == std::string_view::npos) {
      break;
    }
    files.emplace_back(rest.substr(0, at));
    rest.remove_prefix(at + kSeparator.size());
  }
  files.emplace_back(rest);
  files.resize(count);
  return files;
}

}  // namespace murel::fuzzing
