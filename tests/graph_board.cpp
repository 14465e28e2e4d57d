/*
 * Builds and inspects the scratch boards the reliability tests run on. writeGraphBoard lays down a
 * board, copyBoard clones it so that each run starts from the same files, snapshot records
 * contents to compare before and after a run, and leftoverTemporaries and isWholeHistory check
 * what a run leaves behind. The history lines written here follow the same 42-byte layout that
 * isWholeHistory accepts.
 */
#include "graph_board.h"

#include <cstdio>
#include <filesystem>

#include "board_files.h"

namespace murel::testing {

namespace fs = std::filesystem;

void writeGraphBoard(const ScratchDir& dir) {
  std::string users;
  for (unsigned i = 0; i < 40; ++i) {
    users += userRecord("Caller " + std::to_string(i),
                        static_cast<std::uint16_t>(5 + i * 3), 1000u * i + 7,
                        2000u * (40 - i));
  }
  dir.write("USER.BBS", users);
  dir.write("BBSTAT01.BBS", nodeStats(52000, 900000, 1800000));
  dir.write("BBSTAT02.BBS", nodeStats(1000, 150000, 90000));
  dir.write("Murel.Cfg",
            "Graph On\r\nOnExit MENU\r\nGraphOut Graphs.BBS\r\n"
            "UserName1 Night Owl BBS\r\n");
  std::string history;
  for (unsigned day = 0; day < 15; ++day) {
    char line[64];
    // Eight date digits, four spaces, then three right-aligned 8-wide numbers two spaces apart,
    // and CR LF: 42 bytes a line, 630 for all 15.
    std::snprintf(line, sizeof line, "203105%02u    %8u  %8u  %8u\r\n", day + 1,
                  900000 + day * 9000, 1700000 + day * 12000,
                  50000 + day * 150);
    history += line;
  }
  dir.write("murel.nfo", history);
  // Placeholder bulletins, so a run that rewrites one visibly changes it.
  for (const auto& name : kRunOutputs) {
    if (name != "murel.nfo") {
      dir.write(name, "yesterday's " + name + "\r\n");
    }
  }
}

void copyBoard(const ScratchDir& from, const ScratchDir& to) {
  for (const auto& entry : fs::directory_iterator(from.path())) {
    // Only regular files are copied; subdirectories are skipped and existing targets are
    // overwritten.
    if (entry.is_regular_file()) {
      fs::copy_file(entry.path(), to.path() / entry.path().filename(),
                    fs::copy_options::overwrite_existing);
    }
  }
}

Snapshot snapshot(const ScratchDir& dir,
                  const std::vector<std::string>& names) {
  Snapshot files;
  for (const auto& name : names) {
    // A directory holding the name counts as missing, just as an absent file does.
    if (fs::is_regular_file(dir.path() / name)) {
      files[name] = dir.read(name);
    } else {
      files[name] = std::nullopt;
    }
  }
  return files;
}

std::vector<std::string> leftoverTemporaries(const ScratchDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    // Also matches hidden names ending in ".tmp" with at least one character between the dot and
    // the suffix.
    if (name == "murel.$$T" ||
        (name.front() == '.' && name.size() > 4 &&
         name.compare(name.size() - 4, 4, ".tmp") == 0)) {
      names.push_back(name);
    }
  }
  return names;
}

bool isWholeHistory(const std::string& text) {
  constexpr std::size_t kLine = 42;  // 40 characters and CR LF
  if (text.size() % kLine != 0) {
    return false;
  }
  for (std::size_t at = 0; at < text.size(); at += kLine) {
    const std::string line = text.substr(at, kLine);
    for (std::size_t i = 0; i < 40; ++i) {
      // Columns 0-7 hold the date and 12-19, 22-29 and 32-39 the numbers; every other column must
      // be a space.
      const bool digitColumn =
          i < 8 || (i >= 12 && i < 20) || (i >= 22 && i < 30) || i >= 32;
      const char c = line[i];
      if (digitColumn ? !(c == ' ' || (c >= '0' && c <= '9')) : c != ' ') {
        return false;
      }
    }
    // Right-aligned fields must end in a digit, so a blank field or a line cut short fails.
    if (line[7] == ' ' || line[19] == ' ' || line[29] == ' ' ||
        line[39] == ' ' || line.compare(40, 2, "\r\n") != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace murel::testing
