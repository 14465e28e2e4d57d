// Builds the sample board's USER.BBS, BBSTAT??.BBS and period snapshot
// files from the readable description in examples/board.txt:
//
//   make_board examples/board.txt examples/board
#include <cstdint>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "board_files.h"
#include "stats/period_scan.h"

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

// The start snapshot and an empty last-run file of a period that began on
// `periodStart`, taken that day, from each user's start counters.
bool writePeriod(const std::string& dir, char kind, const std::string& starts,
                 const std::string& lastRun, const std::string& periodStart,
                 const std::string& entries, std::uint32_t count) {
  murel::SnapshotHeader header;
  header.kind = kind;
  header.periodStart = periodStart;
  header.startTaken = periodStart;
  header.lastRun = periodStart;
  header.recordBytes = 240;
  header.entries = count;
  return writeFile(dir + "/" + starts,
                   murel::encodeStartHeader(header) + entries) &&
         writeFile(dir + "/" + lastRun, murel::encodeLastRunHeader(header) +
                                            murel::encodeSnapshotTrailer(0));
}

void putNumber(std::string& bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  }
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
  // The start snapshot's entry of the last user line, until a start line
  // or the next user replaces or keeps it.
  std::string startEntries;
  std::string lastEntry;
  std::uint32_t users = 0;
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
      name = murel::testing::unescape(name);
      userFile += murel::testing::userRecord(
          name, static_cast<std::uint16_t>(calls), uploadKb, downloadKb);
      startEntries += lastEntry;
      lastEntry.clear();
      // The name as the program reads it: up to a NUL, at most 35 bytes.
      const std::uint32_t key = murel::nameKey(
          std::string_view(name).substr(0, name.find('\0')).substr(0, 35));
      for (const std::uint32_t value :
           {key, static_cast<std::uint32_t>(calls), uploadKb, downloadKb}) {
        putNumber(lastEntry, value);
      }
      ++users;
    } else if (kind == "start") {
      unsigned long calls = 0;
      std::uint32_t uploadKb = 0;
      std::uint32_t downloadKb = 0;
      if (lastEntry.empty() || !(words >> calls >> uploadKb >> downloadKb) ||
          calls > 65535) {
        std::cerr << argv[1] << ":" << lineNumber << ": bad start line\n";
        return 1;
      }
      lastEntry.resize(4);
      for (const std::uint32_t value :
           {static_cast<std::uint32_t>(calls), uploadKb, downloadKb}) {
        putNumber(lastEntry, value);
      }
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
  startEntries += lastEntry;
  // A week and a month long past: each run of the sample board begins new
  // ones, which count from these counters.
  const bool written = writeFile(dir + "/USER.BBS", userFile) &&
                       writePeriod(dir, 'W', "murel.wks", "murel.wkl",
                                   "20000103", startEntries, users) &&
                       writePeriod(dir, 'M', "murel.mos", "murel.mol",
                                   "20000101", startEntries, users);
  return written ? 0 : 1;
}
