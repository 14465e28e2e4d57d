#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "stats/ranking.h"
#include "stats/run_totals.h"
#include "stats/user_file.h"

// The snapshots of a week or a month and the figures drawn from them.
//
// Each period keeps two files. The start snapshot (murel.wks, murel.mos)
// holds every user's counters as they stood when the period began; it is
// written only when a period begins. The last-run file (murel.wkl,
// murel.mol) holds, for the users whose counters have moved since then,
// where they started and where they stood at the last run; it is written
// by every run. A night's cost so grows with the users who were active in
// the period, not with the whole board.
//
//   start snapshot   header  36 bytes: "MURELSNP", version (u16), kind
//                            ('W' or 'M'), a reserved byte (0), the
//                            period's first day and the RunDate of the run
//                            that took it (8 ASCII digits each), USER.BBS's
//                            record size (u32), the number of entries (u32)
//                    entries 16 bytes, one per record in file order: the
//                            key of the record's name, calls, upload Kb and
//                            download Kb (u32 each)
//   last-run file    header  40 bytes: "MURELLST", version (u16), kind, a
//                            reserved byte (0), the period's first day, the
//                            start snapshot's RunDate and the last run's
//                            (8 ASCII digits each), USER.BBS's record size
//                            (u32)
//                    entries 32 bytes, by rising record position: the
//                            position, the name's key, calls, upload Kb and
//                            download Kb the period counts from, then the
//                            same three at the last run (u32 each)
//                    trailer 8 bytes: the number of entries (u32), ".END"
//
// A record is in the last-run file whenever its name key or its counters
// differ from its start snapshot entry (or it has none). Numbers are
// little-endian. The start snapshot, read whole by every run, holds as many
// entries as USER.BBS had records when it was opened, so its length can be
// checked before any entry is trusted. The last-run file's count goes last,
// being known only when the scan ends; it is read to its end first. Either
// way a file cut short anywhere is told apart from a smaller board.
namespace murel {

inline constexpr std::string_view kStartMagic = "MURELSNP";
inline constexpr std::string_view kLastRunMagic = "MURELLST";
inline constexpr std::uint16_t kSnapshotVersion = 1;
inline constexpr std::string_view kSnapshotEnd = ".END";
inline constexpr std::size_t kStartHeaderBytes = 36;
inline constexpr std::size_t kStartEntryBytes = 16;
inline constexpr std::size_t kLastRunHeaderBytes = 40;
inline constexpr std::size_t kLastRunEntryBytes = 32;
inline constexpr std::size_t kSnapshotTrailerBytes = 8;

// What the header of either file says; `lastRun` is the last-run file's
// only.
struct SnapshotHeader {
  char kind = 'W';                // 'W' a week, 'M' a month
  std::string periodStart;        // YYYYMMDD
  std::string startTaken;         // YYYYMMDD: the start snapshot's night
  std::string lastRun;            // YYYYMMDD
  std::uint32_t recordBytes = 0;  // USER.BBS's record size
  std::uint32_t entries = 0;      // the start snapshot's only
};

std::string encodeStartHeader(const SnapshotHeader& header);
std::string encodeLastRunHeader(const SnapshotHeader& header);

// The header at the start of `bytes`, or nullopt with `reason` saying what
// is wrong with it. Only its form is checked here; the dates are the
// caller's to judge.
std::optional<SnapshotHeader> decodeStartHeader(std::string_view bytes,
                                                std::string& reason);
std::optional<SnapshotHeader> decodeLastRunHeader(std::string_view bytes,
                                                  std::string& reason);

std::string encodeSnapshotTrailer(std::uint32_t entries);

// The entry count of the trailer in `bytes`, or nullopt when it is none.
std::optional<std::uint32_t> decodeSnapshotTrailer(std::string_view bytes);

// The key the snapshots keep of a user's name. The name itself would more
// than double every entry. It is FNV-1a over 64-bit words: starting from
// 14695981039346656037 xor the name's length, for each little-endian word
// of the name (NUL-padded to a multiple of 8 bytes), key = (key xor word) *
// 1099511628211, modulo 2^64; the low 32 bits xor the high 32 bits are
// kept.
std::uint32_t nameKey(std::string_view name);

// Where the figures of a night are counted from.
enum class Baseline {
  startNow,    // no usable snapshot: every figure starts at 0 tonight
  samePeriod,  // from the counters the period began with
  newPeriod,   // from the counters at the last run, which closed the
               // period before: what happened since belongs to tonight
};

// The old files of a period, each positioned at its first entry.
struct OldSnapshot {
  Baseline baseline = Baseline::startNow;
  InputFile* starts = nullptr;
  std::uint32_t startCount = 0;
  InputFile* lastRun = nullptr;  // nullptr: none to use
  std::uint32_t lastRunCount = 0;
  std::uint32_t recordBytes = 0;
  std::string startTaken;  // YYYYMMDD
};

// A user's three counters, and what the snapshots keep of a record: the
// name's key, the counters the period counts from and those at the last
// run.
struct SnapshotCounters {
  std::uint32_t calls = 0;
  std::uint32_t uploadKb = 0;
  std::uint32_t downloadKb = 0;
  friend bool operator==(const SnapshotCounters&,
                         const SnapshotCounters&) = default;
};
struct SnapshotEntry {
  std::uint32_t key = 0;
  SnapshotCounters start;
  SnapshotCounters last;
};

// Ranks one period's figures while USER.BBS is read, reading the old files
// alongside and writing the new ones.
class PeriodScan : public UserRecordSink {
 public:
  // `header` describes tonight's files: kind, period start and RunDate in
  // lastRun; the rest is filled in by start().
  PeriodScan(const OldSnapshot& old, SnapshotHeader header,
             OutputFile& newStarts, OutputFile& newLastRun);

  void start(std::size_t recordBytes, std::uint64_t records) override;
  void take(const UserCounters& user) override {
    take(user, nameKey(user.name));
  }
  // The same with the name's key worked out once for all periods.
  void take(const UserCounters& user, std::uint32_t key);

  // Write the entries still held of the start snapshot (when tonight
  // writes one) and of the last-run file; `rest` is then the last piece for
  // the commit. False, with `error` set, when the file failed to write.
  bool finishStarts(std::string& rest, std::string& error);
  bool finishLastRun(std::string& rest, std::string& error);

  // Whether tonight writes a new start snapshot: a period begins, or
  // starts over.
  bool writesStarts() const { return writesStarts_; }
  const RankingTables& rankings() const { return rankings_; }
  // The sums of the counted users' figures; userCount is the number of
  // counted users with any figure above 0.
  const RunTotals& totals() const { return totals_; }
  // Set by start() when the old snapshot was taken from records of another
  // size, so the period starts tonight.
  bool otherRecordSize() const { return otherRecordSize_; }
  // The start snapshot ended before the entries it promised (it changed
  // or failed to read during the run): the users past its end started
  // tonight.
  bool startsCutShort() const { return oldStarts_.cutShort(); }
  std::string startsReadError() const { return oldStarts_.readError(); }
  // The same of the last-run file, or its positions did not rise: the
  // users past that point were counted from the start snapshot alone.
  bool lastRunCutShort() const { return oldLastRun_.cutShort(); }

 private:
  using Counters = SnapshotCounters;
  using Entry = SnapshotEntry;

  // Fixed-size entries of an old file, read in blocks.
  class EntryReader {
   public:
    void open(InputFile* file, std::uint32_t count, std::size_t entryBytes);
    // The next entry's bytes, or nullptr at the end (or a short read).
    // Inline, as it runs for every user of the board.
    const char* next() {
      if (at_ != end_ && !refused_) {
        const char* entry = block_.data() + at_;
        at_ += entryBytes_;
        return entry;
      }
      return nextBlock();
    }
    // Whether nothing more can come, without reading.
    bool done() const {
      return refused_ || (at_ == end_ && (cutShort_ || left_ == 0));
    }
    bool cutShort() const { return cutShort_ || refused_; }
    // The system's reason when the file failed to read; empty otherwise.
    std::string readError() const {
      return file_ != nullptr ? file_->readError() : std::string();
    }
    // Nothing more is taken from the file.
    void refuse() { refused_ = true; }

   private:
    const char* nextBlock();

    InputFile* file_ = nullptr;
    std::uint32_t left_ = 0;
    std::size_t entryBytes_ = 0;
    std::vector<char> block_;
    std::size_t at_ = 0;
    std::size_t end_ = 0;
    bool cutShort_ = false;
    bool refused_ = false;
  };

  // The last-run file's entry at `position`, or nullptr when it has none.
  const SnapshotEntry* lastRunEntryAt(std::uint32_t position);
  // Appends `values` to `block` as 32-bit little-endian numbers, and hands
  // the block to `out` once it is full.
  static void put(std::initializer_list<std::uint32_t> values,
                  std::string& block, std::size_t blockBytes, OutputFile& out,
                  std::string& error);
  static void flush(std::string& block, OutputFile& out, std::string& error);

  OldSnapshot old_;
  SnapshotHeader header_;
  OutputFile& startsOut_;
  OutputFile& lastRunOut_;
  bool writesStarts_ = true;
  bool otherRecordSize_ = false;

  EntryReader oldStarts_;
  EntryReader oldLastRun_;
  // The last-run entry read ahead, until the scan reaches its position.
  SnapshotEntry pending_;
  std::uint32_t pendingPosition_ = 0;
  bool pendingValid_ = false;
  std::uint32_t position_ = 0;

  std::string startsBlock_;
  std::string lastRunBlock_;
  std::uint32_t lastRunCount_ = 0;
  std::string startsError_;
  std::string lastRunError_;

  RankingTables rankings_;
  RunTotals totals_;
};

}  // namespace murel
