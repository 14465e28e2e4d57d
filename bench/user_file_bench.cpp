// Times whole runs of murel2 on generated boards against `cat USER.BBS >
// /dev/null` on the same file, and reports the peak memory of each run;
// then the same runs with Weekly On and Monthly On against those without.
//
//   user_file_bench <murel2> <scratch dir> [runs]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "board_files.h"

namespace {

namespace fs = std::filesystem;
using murel::testing::nodeStats;
using murel::testing::userRecord;

struct Board {
  const char* name;
  std::uint32_t records;
  std::uint8_t sizeCode;  // 0: 180-byte records, 12: 240-byte records
};

constexpr Board kBoards[] = {
    {"10k-short", 10'000, 0},
    {"10k-long", 10'000, 12},
    {"1M-short", 1'000'000, 0},
    {"1M-long", 1'000'000, 12},
};

const char* const kFirstNames[] = {
    "John",   "Mary",  "Bob",   "Alice", "Dave",  "Susan", "Mike",  "Linda",
    "Tom",    "Karen", "Steve", "Nancy", "Paul",  "Lisa",  "Mark",  "Betty",
    "Jim",    "Helen", "Frank", "Ruth",  "Gary",  "Carol", "Larry", "Joyce",
    "Scott",  "Diane", "Eric",  "Julie", "Ken",   "Anne",  "Ray",   "Gail",
    "Walter", "Rose",  "Hank",  "Emma",  "Chuck", "Irene", "Carl",  "Vera"};
const char* const kLastNames[] = {
    "Smith",  "Jones", "Brown",  "Miller", "Davis",   "Wilson",  "Moore",
    "Taylor", "White", "Harris", "Martin", "Clark",   "Lewis",   "Lee",
    "Walker", "Hall",  "Allen",  "Young",  "King",    "Wright",  "Scott",
    "Green",  "Baker", "Adams",  "Nelson", "Hill",    "Ramirez", "Campbell",
    "Parker", "Evans", "Turner", "Torres", "Collins", "Stewart", "Morris",
    "Murphy", "Cook",  "Rogers", "Morgan", "Cooper"};

// Log-uniform below `limit`, with `zeroShare` of the values 0: most users
// have small figures, a few very large ones, and ties are everywhere.
std::uint32_t skewed(std::mt19937_64& random, double zeroShare, double limit) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  if (unit(random) < zeroShare) {
    return 0;
  }
  return static_cast<std::uint32_t>(std::min(
      limit - 1, std::floor(std::exp(unit(random) * std::log(limit)))));
}

void writeBoard(const fs::path& dir, const Board& board) {
  fs::create_directories(dir);
  // Snapshots of an earlier benchmark would hold that board's last state.
  for (const char* name :
       {"murel.wks", "murel.wkl", "murel.mos", "murel.mol"}) {
    fs::remove(dir / name);
  }
  std::mt19937_64 random(board.records * 31 + board.sizeCode);
  std::ofstream users(dir / "USER.BBS", std::ios::binary | std::ios::trunc);
  const double counterLimit = board.sizeCode == 0 ? 65536.0 : 4294967296.0;
  for (std::uint32_t i = 0; i < board.records; ++i) {
    std::string name = "Sysop Sam";
    if (i != 0) {
      name = kFirstNames[random() % 40];
      name += ' ';
      name += kLastNames[random() % 40];
    }
    if (random() % 4 == 0) {
      name += ' ';
      name += std::to_string(random() % 50);
    }
    const auto calls =
        static_cast<std::uint16_t>(skewed(random, 0.05, 65536.0));
    const std::string record =
        userRecord(name, calls, skewed(random, 0.6, counterLimit),
                   skewed(random, 0.3, counterLimit), board.sizeCode);
    users.write(record.data(), static_cast<std::streamsize>(record.size()));
  }
  const std::string config = "UserName1 = Benchmark BBS\r\nOmit Sysop Sam\r\n";
  std::ofstream(dir / "Murel.Cfg", std::ios::binary) << config;
  std::ofstream(dir / "Periods.Cfg", std::ios::binary)
      << config << "Weekly On\r\nMonthly On\r\n";
  std::ofstream(dir / "BBSTAT01.BBS", std::ios::binary)
      << nodeStats(123456, 7890, 45678);
  std::ofstream(dir / "BBSTAT02.BBS", std::ios::binary)
      << nodeStats(65432, 1234, 98765);
}

// One more call for every user, so that each differs from the periods'
// start snapshots.
void addACallToEveryUser(const fs::path& userFile, std::uint8_t sizeCode) {
  const std::size_t recordBytes = sizeCode == 0 ? 180 : sizeCode * 20u;
  std::fstream file(userFile, std::ios::binary | std::ios::in | std::ios::out);
  std::vector<char> block(recordBytes * 4096);
  for (std::streamoff at = 0;;
       at += static_cast<std::streamoff>(block.size())) {
    file.seekg(at);
    file.read(block.data(), static_cast<std::streamsize>(block.size()));
    const auto got = static_cast<std::size_t>(file.gcount());
    if (got == 0) {
      break;
    }
    for (std::size_t record = 0; record + recordBytes <= got;
         record += recordBytes) {
      auto* calls = reinterpret_cast<unsigned char*>(&block[record + 128]);
      const unsigned value =
          (calls[0] | static_cast<unsigned>(calls[1]) << 8) % 65535 + 1;
      calls[0] = static_cast<unsigned char>(value & 0xFF);
      calls[1] = static_cast<unsigned char>(value >> 8);
    }
    file.clear();
    file.seekp(at);
    file.write(block.data(), static_cast<std::streamsize>(got));
  }
}

struct Measure {
  double ms = 0;
  long peakKb = 0;
};

// Runs `argv` in `dir` with both output streams sent to /dev/null.
Measure measure(const fs::path& dir, const std::vector<std::string>& argv) {
  // Everything the child needs is made before the fork: after it, only
  // async-signal-safe calls.
  std::vector<char*> raw;
  for (const auto& arg : argv) {
    raw.push_back(const_cast<char*>(arg.c_str()));
  }
  raw.push_back(nullptr);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child < 0) {
    std::perror("fork");
    std::exit(1);
  }
  if (child == 0) {
    if (::chdir(dir.c_str()) != 0 || ::dup2(null, 1) < 0 ||
        ::dup2(null, 2) < 0) {
      ::_exit(126);
    }
    ::execvp(raw[0], raw.data());
    ::_exit(127);
  }
  ::close(null);
  int status = 0;
  rusage usage{};
  while (::wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("wait4");
      std::exit(1);
    }
  }
  const auto stop = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed in %s\n", argv[0].c_str(), dir.c_str());
    std::exit(1);
  }
  return {std::chrono::duration<double, std::milli>(stop - start).count(),
          usage.ru_maxrss};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 != 0 ? values[mid]
                                : (values[mid - 1] + values[mid]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <murel2> <scratch dir> [runs]\n", argv[0]);
    return 2;
  }
  const std::string murel2 = fs::absolute(argv[1]).string();
  const fs::path scratch = fs::absolute(argv[2]);
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 15;

  const fs::path emptyBoard = scratch / "empty";
  writeBoard(emptyBoard, {"empty", 0, 12});
  // The fixed cost of a run (start-up, writing and syncing the bulletins),
  // which the small boards show most.
  long emptyPeakKb = 0;
  std::vector<double> emptyCatMs;
  std::vector<double> emptyMurelMs;
  for (int i = 0; i < runs; ++i) {
    emptyCatMs.push_back(measure(emptyBoard, {"cat", "USER.BBS"}).ms);
    const Measure run = measure(emptyBoard, {murel2});
    emptyMurelMs.push_back(run.ms);
    emptyPeakKb = std::max(emptyPeakKb, run.peakKb);
  }
  std::printf(
      "empty board: cat %.2f ms, murel2 %.2f ms, murel2 peak %ld KiB "
      "(medians of %d runs)\n\n",
      median(emptyCatMs), median(emptyMurelMs), emptyPeakKb, runs);
  std::printf("%-10s %9s %8s %9s %10s %7s %9s %9s %10s\n", "board", "records",
              "MiB", "cat ms", "murel2 ms", "ratio", "extra ms", "peak KiB",
              "over empty");

  struct PeriodFigures {
    const char* name;
    bool everyoneActive;
    double plainMs;
    long plainPeakKb;
    double periodsMs;
    long periodsPeakKb;
  };
  std::vector<PeriodFigures> periodFigures;
  for (const Board& board : kBoards) {
    const fs::path dir = scratch / board.name;
    writeBoard(dir, board);
    const double mib =
        static_cast<double>(fs::file_size(dir / "USER.BBS")) / (1 << 20);
    // One untimed run of each, so both start from a warm page cache.
    measure(dir, {"cat", "USER.BBS"});
    measure(dir, {murel2});
    std::vector<double> catMs;
    std::vector<double> murelMs;
    long peakKb = 0;
    for (int i = 0; i < runs; ++i) {
      catMs.push_back(measure(dir, {"cat", "USER.BBS"}).ms);
      const Measure run = measure(dir, {murel2});
      murelMs.push_back(run.ms);
      peakKb = std::max(peakKb, run.peakKb);
    }
    const double catMedian = median(catMs);
    const double murelMedian = median(murelMs);
    std::printf("%-10s %9u %8.1f %9.2f %10.2f %7.2f %9.2f %9ld %10ld\n",
                board.name, board.records, mib, catMedian, murelMedian,
                murelMedian / catMedian, murelMedian - catMedian, peakKb,
                peakKb - emptyPeakKb);
    std::fflush(stdout);

    // Both periods on: the first run takes the start snapshots. Then every
    // night reads them beside USER.BBS and writes the last-run files, which
    // hold the users active in the period: none at first, then all of them
    // once every record has had a call, the dearest case.
    const std::vector<std::string> periods = {murel2, "Periods.Cfg"};
    measure(dir, periods);
    for (const bool everyoneActive : {false, true}) {
      if (everyoneActive) {
        addACallToEveryUser(dir / "USER.BBS", board.sizeCode);
        measure(dir, periods);
      }
      std::vector<double> plainMs;
      std::vector<double> periodsMs;
      long plainPeak = 0;
      long periodsPeak = 0;
      // Runs with and without the periods alternate, so both meet the same
      // load.
      for (int i = 0; i < runs; ++i) {
        const Measure plain = measure(dir, {murel2});
        const Measure both = measure(dir, periods);
        plainMs.push_back(plain.ms);
        periodsMs.push_back(both.ms);
        plainPeak = std::max(plainPeak, plain.peakKb);
        periodsPeak = std::max(periodsPeak, both.peakKb);
      }
      periodFigures.push_back({board.name, everyoneActive, median(plainMs),
                               plainPeak, median(periodsMs), periodsPeak});
    }
  }
  std::printf(
      "\nWeekly On and Monthly On, against the same board without them "
      "(active: users\nwho moved since the periods began):\n");
  std::printf("%-10s %7s %10s %11s %7s %11s %13s\n", "board", "active",
              "plain ms", "periods ms", "ratio", "plain KiB", "periods KiB");
  for (const PeriodFigures& f : periodFigures) {
    std::printf("%-10s %7s %10.2f %11.2f %7.2f %11ld %13ld\n", f.name,
                f.everyoneActive ? "all" : "none", f.plainMs, f.periodsMs,
                f.periodsMs / f.plainMs, f.plainPeakKb, f.periodsPeakKb);
  }
  std::printf(
      "\nTargets: 1M boards at most 1.30 times cat and within 2048 KiB of the "
      "empty board;\n10k boards at most 1 ms more than cat; 1M boards with "
      "both periods at most\n2 times the run without them.\n");
  return 0;
}
