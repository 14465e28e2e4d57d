// Builds the sample board's USER.BBS and BBSTAT??.BBS files from the
// readable description in examples/board.txt:
//
//   make_board examples/board.txt examples/board
#include <cstdint>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "board_files.h"

namespace {

bool writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (!file) {
    std::cerr << "make_board: cannot write " << path << '\n';
    return false;
  }
  std::cout << "wrote " << path << " (" << bytes.size() << " bytes)\n";
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_board <board.txt> <board directory>\n";
    return 2;
  }
  std::ifstream description(argv[1]);
  if (!description) {
    std::cerr << "make_board: cannot read " << argv[1] << '\n';
    return 1;
  }
  const std::string dir = argv[2];
  std::string userFile;
  std::string line;
  int lineNumber = 0;
  while (std::getline(description, line)) {
    ++lineNumber;
    if (line.empty() || line[0] == '#') {
      continue;
    }
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "user") {
      unsigned long calls = 0;
      std::uint32_t uploadKb = 0;
      std::uint32_t downloadKb = 0;
      std::string name;
      // A record keeps its call count in 16 bits.
      if (!(words >> calls >> uploadKb >> downloadKb) || calls > 65535) {
        std::cerr << argv[1] << ":" << lineNumber << ": bad user line\n";
        return 1;
      }
      words.get();
      std::getline(words, name);
      userFile += murel::testing::userRecord(murel::testing::unescape(name),
                                             static_cast<std::uint16_t>(calls),
                                             uploadKb, downloadKb);
    } else if (kind == "node") {
      std::string fileName;
      std::uint32_t calls = 0;
      std::uint32_t uploadKb = 0;
      std::uint32_t downloadKb = 0;
      if (!(words >> fileName >> calls >> uploadKb >> downloadKb)) {
        std::cerr << argv[1] << ":" << lineNumber << ": bad node line\n";
        return 1;
      }
      if (!writeFile(dir + "/" + fileName,
                     murel::testing::nodeStats(calls, uploadKb, downloadKb))) {
        return 1;
      }
    } else {
      std::cerr << argv[1] << ":" << lineNumber << ": unknown line\n";
      return 1;
    }
  }
  return writeFile(dir + "/USER.BBS", userFile) ? 0 : 1;
}
