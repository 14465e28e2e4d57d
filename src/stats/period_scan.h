#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "stats/ranking.h"
#include "stats/run_totals.h"
#include "stats/user_file.h"

// The snapshot files murel.wks and murel.mos and the figures of a week or a
// month drawn from them.
//
// A snapshot holds, for every record position of USER.BBS, the user's
// counters as they stood when the period began and as they stood at the
// last run. It is written whole by every run, in one pass beside the scan
// of USER.BBS:
//
//   header   32 bytes: "MURELSNP", version (u16), kind ('W' or 'M'), a
//            reserved byte (0), the period's first day and the last run's
//            RunDate (8 ASCII digits each, YYYYMMDD), USER.BBS's record
//            size (u32)
//   entries  28 bytes each, one per record in file order: the key of the
//            record's name (u32), then calls, upload Kb and download Kb at
//            the period's start, then the same at the last run (u32 each)
//   trailer  8 bytes: the number of entries (u32) and ".END"
//
// Numbers are little-endian. The count goes last because it is known only
// when the scan ends; a reader checks the trailer against the file's
// length before it trusts any entry, so a file cut short anywhere is told
// apart from a smaller board.
namespace murel {

inline constexpr std::string_view kSnapshotMagic = "MURELSNP";
inline constexpr std::uint16_t kSnapshotVersion = 1;
inline constexpr std::string_view kSnapshotEnd = ".END";
inline constexpr std::size_t kSnapshotHeaderBytes = 32;
inline constexpr std::size_t kSnapshotEntryBytes = 28;
inline constexpr std::size_t kSnapshotTrailerBytes = 8;

struct SnapshotHeader {
  char kind = 'W';                // 'W' a week, 'M' a month
  std::string periodStart;        // YYYYMMDD
  std::string lastRun;            // YYYYMMDD
  std::uint32_t recordBytes = 0;  // USER.BBS's record size at the last run
};

std::string encodeSnapshotHeader(const SnapshotHeader& header);

// The header in `bytes` (kSnapshotHeaderBytes of them), or nullopt with
// `reason` saying what is wrong with it. Only its form is checked here;
// the dates are the caller's to judge.
std::optional<SnapshotHeader> decodeSnapshotHeader(std::string_view bytes,
                                                   std::string& reason);

std::string encodeSnapshotTrailer(std::uint32_t entries);

// The entry count of the trailer in `bytes`, or nullopt when it is none.
std::optional<std::uint32_t> decodeSnapshotTrailer(std::string_view bytes);

// The key a snapshot keeps of a user's name (32-bit FNV-1a of its bytes).
// The name itself would more than double every entry: a million users'
// snapshot is read and rewritten by every run, and its size is most of
// what the periods cost.
std::uint32_t nameKey(std::string_view name);

// Where a user's period figures are counted from.
enum class Baseline {
  startNow,    // no usable snapshot: every figure starts at 0 tonight
  samePeriod,  // from the counters at the period's start
  newPeriod,   // from the counters at the last run, which closed the
               // period before: what happened since belongs to tonight
};

// Ranks one period's figures while USER.BBS is read, reading the old
// snapshot's entries alongside and writing the new snapshot's.
class PeriodScan : public UserRecordSink {
 public:
  // `oldEntries` is positioned at the first of `oldCount` entries (unused
  // for startNow); `oldRecordBytes` is the record size the old snapshot was
  // taken from. `header` is the new snapshot's, its record size filled in
  // by start().
  PeriodScan(Baseline baseline, InputFile* oldEntries, std::uint32_t oldCount,
             std::uint32_t oldRecordBytes, SnapshotHeader header,
             OutputFile& newSnapshot);

  void start(std::size_t recordBytes) override;
  void take(const UserCounters& user) override;

  // Writes the entries still held; `trailer` is then the last piece for the
  // commit. False, with `error` set, when the new snapshot failed to write.
  bool finish(std::string& trailer, std::string& error);

  const RankingTables& rankings() const { return rankings_; }
  // The sums of the counted users' figures; userCount is the number of
  // counted users with any figure above 0.
  const RunTotals& totals() const { return totals_; }
  // Set by start() when the old snapshot was taken from records of another
  // size, so the period starts tonight.
  bool otherRecordSize() const { return otherRecordSize_; }
  // The old snapshot ended before the entries it promised (it changed or
  // failed to read during the run): the users from there on start tonight.
  bool oldCutShort() const { return oldCutShort_; }

 private:
  struct Counters {
    std::uint32_t calls = 0;
    std::uint32_t uploadKb = 0;
    std::uint32_t downloadKb = 0;
  };
  struct Entry {
    std::uint32_t key = 0;
    Counters start;
    Counters last;
  };

  // The old entry at the next position: nullopt past the old snapshot's
  // end, and `cutShort` set when that end came early.
  std::optional<Entry> nextOldEntry(bool& cutShort);
  void putEntry(const Entry& entry);
  void flush();

  Baseline baseline_;
  InputFile* oldEntries_;
  std::uint32_t oldCount_;
  std::uint32_t oldRecordBytes_;
  SnapshotHeader header_;
  OutputFile& out_;

  std::vector<char> oldBlock_;
  std::size_t oldBlockAt_ = 0;
  std::size_t oldBlockEnd_ = 0;
  std::uint32_t oldRead_ = 0;
  bool oldCutShort_ = false;
  bool otherRecordSize_ = false;

  std::string newBlock_;
  std::uint32_t written_ = 0;
  std::string writeError_;

  RankingTables rankings_;
  RunTotals totals_;
};

}  // namespace murel
