#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
// where they stood at the last run; it is written by every run. A night's
// cost so grows with the users who were active in the period, not with the
// whole board.
//
//   start snapshot   header  36 bytes: "MURELSNP", version 1 (u16), kind
//                            ('W' or 'M'), a reserved byte (0), the
//                            period's first day and the RunDate of the run
//                            that took it (8 ASCII digits each), USER.BBS's
//                            record size (u32), the number of entries (u32)
//                    entries 16 bytes, one per record in file order: the
//                            key of the record's name, calls, upload Kb and
//                            download Kb (u32 each)
//   last-run file    header  40 bytes: "MURELLST", version 2 (u16), kind, a
//                            reserved byte (0), the period's first day, the
//                            start snapshot's RunDate and the last run's
//                            (8 ASCII digits each), USER.BBS's record size
//                            (u32)
//                    entries by rising record position, each a run of
//                            numbers of 1 to 5 bytes (7 bits a byte, low
//                            first, the top bit set on all but the last):
//                            the records skipped since the entry before,
//                            times 2, plus 1 when the entry has a start of
//                            its own; then, only with a start of its own,
//                            the name's key (u32) and the calls, upload Kb
//                            and download Kb the period counts from; last
//                            the rise of those three up to the last run
//                    trailer 8 bytes: the number of entries (u32), ".END"
//
// A record is in the last-run file whenever its name key or its counters
// differ from its start snapshot entry (or it has none); it has a start of
// its own when the period counts it from other counters than that entry's
// (a new user, a renamed record, a reset counter). Most entries so take
// four bytes, against the sixteen each of the start snapshot, which every
// run reads whole: the last-run file is read and written once every night.
// Numbers are little-endian. The start snapshot holds as many entries as
// USER.BBS had records when it was opened, so its length can be checked
// before any entry is trusted. The last-run file's count goes last, being
// known only when the scan ends; its trailer is read first, where it lies,
// and checked against the file's length, and an entry that does not
// decode, or entries that do not fill the file to its trailer, stop its use
// at that point. Either way a file cut short anywhere is told apart from a
// smaller board.
namespace murel {

inline constexpr std::string_view kStartMagic = "MURELSNP";
inline constexpr std::string_view kLastRunMagic = "MURELLST";
inline constexpr std::uint16_t kStartVersion = 1;
inline constexpr std::uint16_t kLastRunVersion = 2;
inline constexpr std::string_view kSnapshotEnd = ".END";
inline constexpr std::size_t kStartHeaderBytes = 36;
inline constexpr std::size_t kStartEntryBytes = 16;
inline constexpr std::size_t kLastRunHeaderBytes = 40;
// The shortest and the longest last-run entry.
inline constexpr std::size_t kLastRunEntryMinBytes = 4;
inline constexpr std::size_t kLastRunEntryMaxBytes = 5 + 4 + 6 * 5;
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
// Copies `name` to `to`, which has room for it, and returns its nameKey().
std::uint32_t copyNameForKey(std::string_view name, char* to);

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
  std::uint64_t lastRunBytes = 0;  // of its entries
  std::uint32_t recordBytes = 0;
  std::string startTaken;  // YYYYMMDD
};

// Records of USER.BBS as the period scans take them, a batch at a time.
// What every record needs lies in arrays of its own, apart from the names,
// which a scan reads only for a user who could rank: a batch that another
// thread fills then moves between the processors in as few pieces as it
// can.
struct RecordBatch {
  static constexpr std::size_t kCapacity = 2048;

  struct Counters {
    std::uint32_t key = 0;  // nameKey() of the name
    std::uint32_t calls = 0;
    std::uint32_t uploadKb = 0;
    std::uint32_t downloadKb = 0;
  };

  // Adds the next record; the batch must not be full.
  void add(const UserCounters& user) {
    const std::size_t i = count++;
    const std::string_view name = user.name.substr(0, kNameBytes - 1);
    nameLengths[i] = static_cast<std::uint8_t>(name.size());
    counters[i] = {copyNameForKey(name, names[i].data()), user.calls,
                   user.uploadKb, user.downloadKb};
    omitted[i] = user.omitted;
  }
  bool full() const { return count == kCapacity; }
  std::string_view name(std::size_t i) const {
    return {names[i].data(), nameLengths[i]};
  }

  std::array<Counters, kCapacity> counters{};
  std::array<bool, kCapacity> omitted{};
  std::array<std::uint8_t, kCapacity> nameLengths{};
  std::array<std::array<char, kNameBytes - 1>, kCapacity> names{};
  std::size_t count = 0;
};

// Ranks one period's figures while USER.BBS is read, reading the old files
// alongside and writing the new ones.
class PeriodScan {
 public:
  // `header` describes tonight's files: kind, period start and RunDate in
  // lastRun; the rest is filled in by start().
  PeriodScan(const OldSnapshot& old, SnapshotHeader header,
             OutputFile& newStarts, OutputFile& newLastRun);

  // Once, before the first record, as UserRecordSink::start().
  void start(std::size_t recordBytes, std::uint64_t records);
  // The next records of USER.BBS. They come a batch at a time, and the
  // readers' and writers' positions live in locals meanwhile: the new
  // files are written a byte at a time through char pointers, which the
  // compiler must assume may change any member, so each member the loop
  // used would be read again after every byte.
  void take(const RecordBatch& batch);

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
  // The last-run file ended early or an entry of it did not decode: the
  // users past that point were counted from the start snapshot alone.
  bool lastRunCutShort() const { return oldLastRun_.damaged(); }

 private:
  // Calls, upload Kb and download Kb.
  using Triple = std::array<std::uint32_t, 3>;

  // Fixed-size entries of the start snapshot, read in blocks.
  class EntryReader {
   public:
    // The entries in hand, from `at` to `end`.
    struct Cursor {
      const char* at = nullptr;
      const char* end = nullptr;
    };

    void open(InputFile* file, std::uint32_t count);
    Cursor cursor() const { return cursor_; }
    void restore(Cursor cursor) { cursor_ = cursor; }
    // The entries of the next block: none at the end of the file, or
    // after a short read.
    Cursor nextBlock();
    bool cutShort() const { return cutShort_; }
    // The system's reason when the file failed to read; empty otherwise.
    std::string readError() const {
      return file_ != nullptr ? file_->readError() : std::string();
    }

   private:
    InputFile* file_ = nullptr;
    std::uint32_t left_ = 0;
    std::vector<char> block_;
    Cursor cursor_;
    bool cutShort_ = false;
  };

  // An entry of the last-run file as it stands there: its counters at the
  // last run are `rise` above its own start, or above the start
  // snapshot's entry when it has none.
  struct LastRunEntry {
    std::uint32_t position = 0;
    bool ownStart = false;
    std::uint32_t key = 0;
    Triple start{};
    Triple rise{};
  };

  // The last-run file's entries, read in blocks and decoded one by one.
  class LastRunReader {
   public:
    // Where the reader stands: the bytes in hand from `at` to `end`, and
    // the entry decoded but not yet asked for.
    struct Cursor {
      const char* at = nullptr;
      const char* end = nullptr;
      std::uint32_t entriesLeft = 0;
      std::uint64_t nextPosition = 0;
      LastRunEntry pending;
      bool pendingValid = false;
      bool damaged = false;
    };

    void open(InputFile* file, std::uint32_t count, std::uint64_t bytes);
    Cursor cursor() const { return cursor_; }
    void restore(const Cursor& cursor) { cursor_ = cursor; }

    // The entry at `position`, or nullptr when the file has none there.
    // Positions must be asked for in rising order.
    const LastRunEntry* entryAt(Cursor& cursor, std::uint32_t position) {
      if (!cursor.pendingValid && !readShort(cursor)) {
        // Past the last entry (on a quiet night, from the first user) no
        // call for each user left.
        if (cursor.entriesLeft == 0 || cursor.damaged) {
          return nullptr;
        }
        cursor = readNext(cursor);
        if (!cursor.pendingValid) {
          return nullptr;
        }
      }
      if (cursor.pending.position != position) {
        return nullptr;
      }
      cursor.pendingValid = false;
      return &cursor.pending;
    }
    // Nothing more is taken from the file.
    static void refuse(Cursor& cursor) {
      cursor.damaged = true;
      cursor.pendingValid = false;
    }
    // An entry did not decode, the file ended before its entries or held
    // more than them.
    bool damaged() const { return cursor_.damaged; }

   private:
    // Most entries: four numbers of a byte each, with no start of their
    // own, taken in one load. Inline, as it runs for nearly every active
    // user; false leaves the entry to readNext(), which also refills the
    // block and decodes the file's last entry.
    static bool readShort(Cursor& cursor) {
      if (std::endian::native != std::endian::little || cursor.damaged ||
          cursor.entriesLeft < 2 ||
          cursor.end - cursor.at <
              static_cast<std::ptrdiff_t>(kLastRunEntryMaxBytes)) {
        return false;
      }
      std::uint32_t word = 0;
      std::memcpy(&word, cursor.at, sizeof word);
      const std::uint64_t position = cursor.nextPosition + ((word & 0x7F) >> 1);
      if ((word & 0x80808081u) != 0 || position > 0xFFFFFFFF) {
        return false;
      }
      cursor.pending.position = static_cast<std::uint32_t>(position);
      cursor.pending.ownStart = false;
      cursor.pending.rise = {(word >> 8) & 0x7F, (word >> 16) & 0x7F,
                             word >> 24};
      cursor.at += 4;
      --cursor.entriesLeft;
      cursor.nextPosition = position + 1;
      cursor.pendingValid = true;
      return true;
    }
    // Decodes the next entry of a file that has one left and is not
    // refused, as entryAt() makes sure. Taken and given back by value, so
    // that the caller's cursor stays in its registers.
    Cursor readNext(Cursor cursor);
    void fill(Cursor& cursor);

    InputFile* file_ = nullptr;
    std::uint64_t bytesLeft_ = 0;  // not read yet
    std::vector<char> block_;
    Cursor cursor_;
  };

  // Output in blocks: room() gives space for `bytes` more, handing the
  // block to the file first when it is full.
  class BlockWriter {
   public:
    BlockWriter(OutputFile& out, std::string& error)
        : out_(out), error_(error) {}
    void start(std::string_view header, std::size_t blockBytes);
    char* room(std::size_t bytes) {
      if (used_ + bytes > block_.size()) {
        flush();
      }
      char* at = block_.data() + used_;
      used_ += bytes;
      return at;
    }
    // Gives back what room() gave beyond `end`.
    void keepUpTo(const char* end) {
      used_ = static_cast<std::size_t>(end - block_.data());
    }
    void flush();

   private:
    OutputFile& out_;
    std::string& error_;
    std::string block_;
    std::size_t used_ = 0;
  };

  OldSnapshot old_;
  SnapshotHeader header_;
  OutputFile& startsOut_;
  OutputFile& lastRunOut_;
  bool writesStarts_ = true;
  bool otherRecordSize_ = false;

  EntryReader oldStarts_;
  LastRunReader oldLastRun_;
  std::uint32_t position_ = 0;

  std::string startsError_;
  std::string lastRunError_;
  BlockWriter startsBlock_{startsOut_, startsError_};
  BlockWriter lastRunBlock_{lastRunOut_, lastRunError_};
  std::uint32_t lastRunCount_ = 0;
  // The position the next last-run entry is counted from.
  std::uint64_t nextLastRunPosition_ = 0;

  RankingTables rankings_;
  RunTotals totals_;
};

}  // namespace murel
