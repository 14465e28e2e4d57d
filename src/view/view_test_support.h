#pragma once

// Helpers shared by the tests of murel2-view.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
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
          text += "[" + hexByte(cell.attr).substr(2) + "]";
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
  TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "murel-view-XXXXXX");
    if (::mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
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

}  // namespace murel
