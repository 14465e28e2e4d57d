#pragma once

// Helpers shared by the tests of murel2-view.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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
      int last = kColumns - 1;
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

inline std::string readBinaryFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// The hand-made bulletin and graph file in testdata/.
inline std::filesystem::path testdataFile(const std::string& name) {
  return std::filesystem::path(MUREL_VIEW_TESTDATA) / name;
}

}  // namespace murel
