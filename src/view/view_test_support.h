#pragma once

// Helpers shared by the tests of murel2-view.

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "view/sauce.h"
#include "view/screen.h"

namespace murel {

// A page list as readable text: "[1E]" marks where the attribute changes
// (rows start from 07), rows end at their last non-blank cell and are joined
// by "\n", pages by "\f".
inline std::string screenText(const std::vector<Page>& pages) {
  std::string text;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    if (p > 0) {
      text += '\f';
    }
    for (std::size_t r = 0; r < pages[p].rows.size(); ++r) {
      if (r > 0) {
        text += '\n';
      }
      const Row& row = pages[p].rows[r];
      int last = static_cast<int>(row.size()) - 1;
      while (last >= 0 && row[static_cast<std::size_t>(last)] == Cell{}) {
        --last;
      }
      std::uint8_t attr = kDefaultAttr;
      for (int c = 0; c <= last; ++c) {
        const Cell& cell = row[static_cast<std::size_t>(c)];
        if (cell.attr != attr) {
          // Appended piece by piece: GCC 12 warns wrongly at -O3 about
          // "[" + string.
          text += '[';
          text += hexByte(cell.attr).substr(2);
          text += ']';
          attr = cell.attr;
        }
        text += static_cast<char>(cell.ch);
      }
    }
  }
  return text;
}

// `text` with a SAUCE record for ANSi text `width` columns wide and the
// given flags (bit 0: iCE colours) behind its end-of-file byte.
inline std::string withSauce(const std::string& text, int width,
                             std::uint8_t flags, const std::string& title = "",
                             const std::string& date = "") {
  std::string record =
      sauceRecord({title, date}, static_cast<std::uint32_t>(text.size()), width,
                  1, (flags & 1) != 0);
  return text + '\x1a' + record;
}

inline std::string readBinaryFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// A fresh directory under the system's temporary one, removed with all it
// holds at the end of the test.
class TempDir {
 public:
  // A random name made only if nothing stands there yet, the same on every
  // system the tests run on.
  TempDir() {
    std::random_device random;
    for (int tries = 0; tries < 100 && path_.empty(); ++tries) {
      const auto candidate = std::filesystem::temp_directory_path() /
                             ("murel-view-" + std::to_string(random()));
      std::error_code ec;
      if (std::filesystem::create_directory(candidate, ec)) {
        path_ = candidate;
      }
    }
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The hand-made files in testdata/.
inline std::filesystem::path testdataFile(const std::string& name) {
  return std::filesystem::path(MUREL_VIEW_TESTDATA) / name;
}

inline std::string describe(const Cell& cell) {
  return hexByte(cell.ch) + " in " + hexByte(cell.attr);
}

// Where two pictures first differ, as "page P row R column C: ..."; empty
// when they are equal.
inline std::string firstDifference(const Picture& expected,
                                   const Picture& actual) {
  if (expected.columns != actual.columns) {
    return std::to_string(expected.columns) + " columns expected, " +
           std::to_string(actual.columns) + " found";
  }
  if (expected.iceColors != actual.iceColors) {
    return expected.iceColors ? "iCE colours expected" : "no iCE expected";
  }
  if (expected.pages.size() != actual.pages.size()) {
    return std::to_string(expected.pages.size()) + " pages expected, " +
           std::to_string(actual.pages.size()) + " found";
  }
  for (std::size_t p = 0; p < expected.pages.size(); ++p) {
    const auto& want = expected.pages[p].rows;
    const auto& got = actual.pages[p].rows;
    const std::string where = "page " + std::to_string(p + 1);
    if (want.size() != got.size()) {
      return where + ": " + std::to_string(want.size()) + " rows expected, " +
             std::to_string(got.size()) + " found";
    }
    for (std::size_t r = 0; r < want.size(); ++r) {
      for (std::size_t c = 0; c < want[r].size() && c < got[r].size(); ++c) {
        if (want[r][c] != got[r][c]) {
          return where + " row " + std::to_string(r + 1) + " column " +
                 std::to_string(c + 1) + ": expected " + describe(want[r][c]) +
                 ", found " + describe(got[r][c]);
        }
      }
    }
  }
  return {};
}

}  // namespace murel
