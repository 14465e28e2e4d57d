#include "run/periods.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "bulletin/layout.h"
#include "config/own_files.h"
#include "platform/file_names.h"
#include "platform/text_mode.h"
#include "run/run_date.h"
#include "run/staged_output.h"
#include "stats/period_scan.h"

namespace murel {

namespace {

struct PeriodKind {
  char kind;
  std::string_view word;  // "week"
  std::string_view adjective;
  bool Settings::*on;
  Date (*startOf)(const Date&);
  const BulletinHeads* heads;
  std::string_view starts;
  std::string_view lastRun;
  std::string_view color;
  std::string_view plain;
  std::string_view lastColor;
  std::string_view lastPlain;
};

constexpr PeriodKind kPeriodKinds[] = {
    {'W', "week", "weekly", &Settings::weeklyOn, weekStart, &kWeekHeads,
     kWeeklySnapshotName, kWeeklyLastRunName, kWeekColorName, kWeekPlainName,
     kLastWeekColorName, kLastWeekPlainName},
    {'M', "month", "monthly", &Settings::monthlyOn, monthStart, &kMonthHeads,
     kMonthlySnapshotName, kMonthlyLastRunName, kMonthColorName,
     kMonthPlainName, kLastMonthColorName, kLastMonthPlainName},
};

constexpr std::size_t kReadBlock = 256 * 1024;

// Opens the start snapshot at `name`: its header must be one of ours and
// its size that of the entries it announces. The file is left at its first
// entry. nullptr, with `why` saying so in a few words (and the system's
// reason on a line of its own), otherwise; `why` stays empty for a file
// that is not there.
std::unique_ptr<InputFile> openStarts(FileSystem& fs, const std::string& name,
                                      SnapshotHeader& header,
                                      std::string& why) {
  std::string error;
  auto file = fs.openInput(name, error);
  if (!file) {
    why = fs.exists(name) ? "cannot be read\n" + error : "";
    return nullptr;
  }
  std::string head(kStartHeaderBytes, '\0');
  head.resize(file->read(head.data(), head.size()));
  if (!file->readError().empty()) {
    why = "cannot be read\n" + name + ": " + file->readError();
    return nullptr;
  }
  std::optional<SnapshotHeader> decoded = decodeStartHeader(head, why);
  if (!decoded) {
    why = "is " + why;
    return nullptr;
  }
  if (file->size() !=
      kStartHeaderBytes + std::uint64_t{decoded->entries} * kStartEntryBytes) {
    why = "is cut short or longer than its entries";
    return nullptr;
  }
  header = std::move(*decoded);
  return file;
}

// The last-run file, checked: its header and its entry count.
struct CheckedFile {
  std::unique_ptr<InputFile> file;  // at its first entry
  SnapshotHeader header;
  std::uint32_t entries = 0;
  std::uint64_t entryBytes = 0;
};

// Opens the last-run file at `name`: its header must be one of ours, and
// its trailer must agree with its length. The trailer is read where it
// lies, not through the entries, which the scan reads anyway. nullopt, with
// `why` as for openStarts(), otherwise.
std::optional<CheckedFile> checkLastRun(FileSystem& fs, const std::string& name,
                                        std::string& why) {
  std::string error;
  auto file = fs.openInput(name, error);
  if (!file) {
    why = fs.exists(name) ? "cannot be read\n" + error : "";
    return std::nullopt;
  }
  std::string head(kLastRunHeaderBytes, '\0');
  head.resize(file->read(head.data(), head.size()));
  const std::uint64_t length = file->size();
  std::string tail;
  if (head.size() == kLastRunHeaderBytes &&
      length >= kLastRunHeaderBytes + kSnapshotTrailerBytes &&
      file->seek(length - kSnapshotTrailerBytes)) {
    tail.resize(kSnapshotTrailerBytes);
    tail.resize(file->read(tail.data(), tail.size()));
    file->seek(kLastRunHeaderBytes);
  }
  if (!file->readError().empty()) {
    why = "cannot be read\n" + name + ": " + file->readError();
    return std::nullopt;
  }
  std::optional<SnapshotHeader> header = decodeLastRunHeader(head, why);
  if (!header) {
    why = "is " + why;
    return std::nullopt;
  }
  // A trailer was read only from a file long enough for it and a header.
  const std::optional<std::uint32_t> entries = decodeSnapshotTrailer(tail);
  const std::uint64_t entryBytes =
      entries ? length - kLastRunHeaderBytes - kSnapshotTrailerBytes : 0;
  if (!entries ||
      entryBytes < std::uint64_t{*entries} * kLastRunEntryMinBytes ||
      entryBytes > std::uint64_t{*entries} * kLastRunEntryMaxBytes) {
    why = "is cut short or longer than its entries";
    return std::nullopt;
  }
  return CheckedFile{std::move(file), std::move(*header), *entries, entryBytes};
}

// Whether the dates of `header` belong to the period that starts on its
// periodStart; `lastRun` too when it is a last-run file's.
bool datedWithin(const SnapshotHeader& header, const PeriodKind& kind,
                 bool lastRun) {
  const auto start = parseCompactDate(header.periodStart);
  const auto taken = parseCompactDate(header.startTaken);
  if (!start || !taken || kind.startOf(*start) != *start ||
      kind.startOf(*taken) != *start) {
    return false;
  }
  if (!lastRun) {
    return true;
  }
  // No order between the two nights: a clock set back within the period
  // gives a last run before the snapshot, which is still of use.
  const auto last = parseCompactDate(header.lastRun);
  return last && kind.startOf(*last) == *start;
}

// The file's type as the messages name it, from its header.
std::string kindWhy(char kind) {
  return kind == 'W'   ? "is a week's snapshot"
         : kind == 'M' ? "is a month's snapshot"
                       : "is a snapshot of no known period";
}

// Copies `from` over `to` through a new temporary file; a missing `from`
// leaves `to` alone. False, with the reason printed, when it failed.
bool keepCopy(RunContext& ctx, const std::string& from, const std::string& to) {
  std::string error;
  const auto input = ctx.fs.openInput(from, error);
  if (!input) {
    if (!ctx.fs.exists(from)) {
      return true;
    }
    ctx.out << "\nCouldn't read " << from << " file: " << error << '\n';
    return false;
  }
  const auto output = ctx.fs.createOutput(to, error);
  if (!output) {
    ctx.out << "\nCouldn't create " << to << " file: " << error << '\n';
    return false;
  }
  std::string block(kReadBlock, '\0');
  while (const std::size_t n = input->read(block.data(), block.size())) {
    if (!output->write(std::string_view(block.data(), n), error)) {
      ctx.out << "\nCouldn't write " << to << " file: " << error << '\n';
      return false;
    }
  }
  if (!input->readError().empty()) {
    ctx.out << "\nCouldn't read " << from << " file: " << input->readError()
            << '\n';
    return false;
  }
  if (!output->commit({}, error)) {
    ctx.out << "\nCouldn't write " << to << " file: " << error << '\n';
    return false;
  }
  return true;
}

// Prints "\t<name> <why>; <consequence>", the system's reason on a line of
// its own; a `why` left empty means the file is not there.
void sayWhy(std::ostream& out, const std::string& name, const std::string& why,
            const std::string& consequence) {
  const auto cut = why.find('\n');
  out << '\t'
      << (why.empty() ? "No " + name + " yet" : name + ' ' + why.substr(0, cut))
      << "; " << consequence << ".\n";
  if (cut != std::string::npos) {
    out << '\t' << why.substr(cut + 1) << '\n';
  }
}

}  // namespace

struct PeriodRuns::Period {
  const PeriodKind* kind = nullptr;
  std::string startsName;
  std::string lastRunName;
  std::string colorName;
  std::string plainName;
  std::string lastColorName;
  std::string lastPlainName;
  // Whether the start snapshot belongs to an earlier period: the finished
  // period's bulletins are then kept before tonight's replace them.
  bool newPeriod = false;
  std::unique_ptr<InputFile> oldStarts;
  std::unique_ptr<InputFile> oldLastRun;
  std::unique_ptr<OutputFile> startsOut;
  std::unique_ptr<OutputFile> lastRunOut;
  std::unique_ptr<OutputFile> colorOut;
  std::unique_ptr<OutputFile> plainOut;
  std::unique_ptr<PeriodScan> scan;
};

// Hands every record to each period's scan on a thread of its own: at a
// million users who all called in the period the periods' work takes
// longer than the reading of USER.BBS, and on a second processor it runs
// beside the reading instead of after each record. Records go over in
// batches, which the two threads pass to and fro. The reading thread works
// out each name's key, once for all periods: the worker then reads a name
// only for a user who could rank, where reading every name would cost it
// more than the key costs the reading thread.
class PeriodRuns::Fanout : public UserRecordSink {
 public:
  explicit Fanout(const std::vector<std::unique_ptr<Period>>& periods) {
    for (const auto& period : periods) {
      scans_.push_back(period->scan.get());
    }
  }
  ~Fanout() override { stop(); }
  Fanout(const Fanout&) = delete;
  Fanout& operator=(const Fanout&) = delete;

  void start(std::size_t recordBytes, std::uint64_t records) override {
    for (PeriodScan* scan : scans_) {
      scan->start(recordBytes, records);
    }
    worker_ = std::thread([this] { work(); });
  }

  void take(const UserCounters& user) override {
    if (filling_ == nullptr) {
      filling_ = nextFree();
    }
    filling_->add(user);
    if (filling_->full()) {
      handOver();
    }
  }

  // Hands over the last records and waits until every scan has taken them.
  // An exception the scans threw is thrown here.
  void finish() {
    if (filling_ != nullptr) {
      handOver();
    }
    stop();
    if (failure_) {
      std::rethrow_exception(std::exchange(failure_, nullptr));
    }
  }

 private:
  // Either thread now and then takes longer over a batch than the other:
  // the reading thread at a slow read, the worker where a snapshot block
  // ends. A dozen batches in hand (about 1.3 MB) let each go on meanwhile,
  // where three left one thread or the other waiting for a good part of
  // the scan.
  static constexpr std::size_t kBatches = 12;

  // A thread that finds nothing to do sleeps until the other has made
  // half the batches ready for it, not just one: it then goes through them
  // in one stretch, and the other, which is the slower one just then,
  // stops to wake it once for every few batches instead of for each.
  static constexpr std::size_t kWakeAt = kBatches / 2;

  RecordBatch* nextFree() {
    std::unique_lock lock(mutex_);
    // Batches are made as the scan first needs them: a small board, or a
    // worker that keeps up, never touches the memory of the rest.
    if (free_.empty() && batches_.size() < kBatches) {
      batches_.push_back(std::make_unique<RecordBatch>());
      return batches_.back().get();
    }
    if (free_.empty()) {
      readerAsleep_ = true;
      changed_.wait(lock, [this] { return free_.size() >= kWakeAt; });
      readerAsleep_ = false;
    }
    RecordBatch* batch = free_.back();
    free_.pop_back();
    return batch;
  }

  void handOver() {
    bool wake = false;
    {
      const std::lock_guard lock(mutex_);
      full_.push_back(filling_);
      wake = workerAsleep_ && full_.size() >= kWakeAt;
    }
    filling_ = nullptr;
    if (wake) {
      changed_.notify_all();
    }
  }

  void stop() {
    if (!worker_.joinable()) {
      return;
    }
    {
      const std::lock_guard lock(mutex_);
      ended_ = true;
    }
    changed_.notify_all();
    worker_.join();
  }

  void work() {
    while (true) {
      RecordBatch* batch = nullptr;
      {
        std::unique_lock lock(mutex_);
        if (full_.empty() && !ended_) {
          workerAsleep_ = true;
          changed_.wait(lock,
                        [this] { return full_.size() >= kWakeAt || ended_; });
          workerAsleep_ = false;
        }
        if (full_.empty()) {
          return;
        }
        batch = full_.front();
        full_.pop_front();
      }
      // After a failure the records are still passed back, unread, so that
      // the reading thread never waits for a batch in vain.
      if (!failure_) {
        try {
          for (PeriodScan* scan : scans_) {
            scan->take(*batch);
          }
        } catch (...) {
          failure_ = std::current_exception();
        }
      }
      batch->count = 0;
      bool wake = false;
      {
        const std::lock_guard lock(mutex_);
        free_.push_back(batch);
        wake = readerAsleep_ && free_.size() >= kWakeAt;
      }
      if (wake) {
        changed_.notify_all();
      }
    }
  }

  std::vector<PeriodScan*> scans_;
  std::vector<std::unique_ptr<RecordBatch>>
      batches_;                     // the reading thread's own
  RecordBatch* filling_ = nullptr;  // the reading thread's own
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<RecordBatch*> free_;
  std::deque<RecordBatch*> full_;
  bool ended_ = false;
  bool readerAsleep_ = false;
  bool workerAsleep_ = false;
  std::thread worker_;
  std::exception_ptr failure_;  // the worker's until it is joined
};

PeriodRuns::PeriodRuns(RunContext& ctx, const std::vector<DirEntry>& listing)
    : ctx_(ctx) {
  const Date runDay = previousDay(ctx.today);
  for (const PeriodKind& kind : kPeriodKinds) {
    if (!(ctx.settings.*kind.on)) {
      continue;
    }
    auto period = std::make_unique<Period>();
    period->kind = &kind;
    period->startsName = resolveFixedName(listing, kind.starts);
    period->lastRunName = resolveFixedName(listing, kind.lastRun);
    period->colorName = resolveFixedName(listing, kind.color);
    period->plainName = resolveFixedName(listing, kind.plain);
    period->lastColorName = resolveFixedName(listing, kind.lastColor);
    period->lastPlainName = resolveFixedName(listing, kind.lastPlain);
    const std::string periodStart = compactDate(kind.startOf(runDay));
    const std::string startsTonight =
        "this " + std::string(kind.word) + "'s figures start tonight";

    // The start snapshot first: without it there is nothing to count from.
    std::string why;
    std::optional<SnapshotHeader> starts;
    {
      SnapshotHeader header;
      period->oldStarts = openStarts(ctx.fs, period->startsName, header, why);
      if (period->oldStarts) {
        starts = std::move(header);
      }
    }
    if (starts && starts->kind != kind.kind) {
      why = kindWhy(starts->kind);
      starts.reset();
    } else if (starts && !datedWithin(*starts, kind, false)) {
      why = "is wrongly dated";
      starts.reset();
    } else if (starts && starts->periodStart > periodStart) {
      // The clock went back, or the file came from elsewhere: nothing in it
      // can be counted against tonight.
      why = "is of a later " + std::string(kind.word) + " than " +
            dashedDate(runDay);
      starts.reset();
    }
    if (!starts) {
      sayWhy(ctx.out, period->startsName, why, startsTonight);
    }

    // Then the last run's counters, which must belong to that snapshot.
    std::optional<CheckedFile> lastRun;
    if (starts) {
      lastRun = checkLastRun(ctx.fs, period->lastRunName, why);
      if (lastRun && lastRun->header.kind != kind.kind) {
        why = kindWhy(lastRun->header.kind);
        lastRun.reset();
      } else if (lastRun && !datedWithin(lastRun->header, kind, true)) {
        why = "is wrongly dated";
        lastRun.reset();
      } else if (lastRun &&
                 (lastRun->header.periodStart != starts->periodStart ||
                  lastRun->header.startTaken != starts->startTaken ||
                  lastRun->header.recordBytes != starts->recordBytes)) {
        // Left by a run that was stopped between the two files.
        why = "belongs to another " + period->startsName;
        lastRun.reset();
      }
      if (lastRun) {
        period->oldLastRun = std::move(lastRun->file);
      }
    }

    OldSnapshot old;
    if (!starts) {
      period->oldStarts.reset();
    } else {
      period->newPeriod = starts->periodStart != periodStart;
      old.starts = period->oldStarts.get();
      old.startCount = starts->entries;
      old.recordBytes = starts->recordBytes;
      old.startTaken = starts->startTaken;
      old.baseline =
          period->newPeriod ? Baseline::newPeriod : Baseline::samePeriod;
      if (lastRun) {
        old.lastRun = period->oldLastRun.get();
        old.lastRunCount = lastRun->entries;
        old.lastRunBytes = lastRun->entryBytes;
      } else if (period->newPeriod) {
        // Where the last period ended is not known, so the new one cannot
        // take over from it.
        sayWhy(ctx.out, period->lastRunName, why, startsTonight);
        old.baseline = Baseline::startNow;
      } else {
        sayWhy(ctx.out, period->lastRunName, why,
               "this " + std::string(kind.word) + " counts from " +
                   period->startsName + " alone");
      }
    }

    std::string error;
    const auto create = [&](const std::string& name,
                            std::unique_ptr<OutputFile>& out) {
      out = ctx.fs.createOutput(name, error);
      if (!out) {
        ctx.out << "\tUnable to create " << name << ", no " << kind.adjective
                << " bulletins tonight.\n\t" << error << '\n';
      }
      return out != nullptr;
    };
    // The start snapshot's output is made even when tonight keeps the old
    // one: whether it does is known only once USER.BBS's record size is.
    if (!create(period->startsName, period->startsOut) ||
        !create(period->lastRunName, period->lastRunOut) ||
        !create(period->colorName, period->colorOut) ||
        !create(period->plainName, period->plainOut)) {
      continue;
    }
    SnapshotHeader header;
    header.kind = kind.kind;
    header.periodStart = periodStart;
    header.lastRun = ctx.runDate;
    period->scan = std::make_unique<PeriodScan>(
        old, std::move(header), *period->startsOut, *period->lastRunOut);
    periods_.push_back(std::move(period));
  }
  if (!periods_.empty()) {
    fanout_ = std::make_unique<Fanout>(periods_);
  }
}

PeriodRuns::~PeriodRuns() = default;

UserRecordSink* PeriodRuns::sink() {
  return fanout_.get();
}

bool PeriodRuns::finish() {
  if (fanout_) {
    fanout_->finish();
  }
  bool written = true;
  for (const auto& period : periods_) {
    const PeriodKind& kind = *period->kind;
    PeriodScan& scan = *period->scan;
    ctx_.out << "Writing " << period->colorName << " file\n";
    if (scan.otherRecordSize()) {
      ctx_.out << '\t' << period->startsName
               << " was taken from records of another size; this " << kind.word
               << "'s figures start tonight.\n";
    }
    if (scan.startsCutShort()) {
      const std::string reason = scan.startsReadError();
      ctx_.out << '\t' << period->startsName
               << (reason.empty() ? " ended early" : " failed to read")
               << "; the users past that point start tonight.\n";
      if (!reason.empty()) {
        ctx_.out << '\t' << period->startsName << ": " << reason << '\n';
      }
    }
    if (scan.lastRunCutShort()) {
      ctx_.out << '\t' << period->lastRunName
               << " ended early or is damaged; the users past that "
                  "point count from "
               << period->startsName << " alone.\n";
    }
    Bulletins bulletins =
        writeBulletins(ctx_.settings, publishRankings(scan.rankings()),
                       scan.totals(), *kind.heads);
    if (!ctx_.settings.onExit.empty()) {
      bulletins.color += footerLine(ctx_.settings.onExit);
    }
    // Written now, put in place last: the snapshots' syncs then carry them
    // to the disk too.
    stageOutput(*period->colorOut, bulletins.color);
    stageOutput(*period->plainOut, toTextMode(bulletins.plain));

    // The order makes a run stopped between any two renames harmless. The
    // finished period's bulletins are kept before the start snapshot that
    // begins the new period goes in: until it does, every later run still
    // sees a new period and keeps the same bulletins again. The start
    // snapshot goes in before the last-run file: a last-run file of another
    // snapshot is known by its header and passed over, and the snapshot
    // alone gives the right figures. Tonight's bulletins go in last.
    std::vector<std::string> pending;
    if (scan.writesStarts()) {
      pending.push_back(period->startsName);
    }
    pending.insert(pending.end(),
                   {period->lastRunName, period->colorName, period->plainName});
    // After a failure the rest of the period's files stay as they were.
    const auto leftInPlace = [&] {
      ctx_.out << "The previous ";
      for (std::size_t i = 0; i < pending.size(); ++i) {
        ctx_.out << (i == 0                    ? ""
                     : i + 1 == pending.size() ? " and "
                                               : ", ")
                 << pending[i];
      }
      ctx_.out << (pending.size() > 1 ? " are" : " is") << " left in place.\n";
      written = false;
    };
    const auto fail = [&](const std::string& name, const std::string& error) {
      ctx_.out << "\nCouldn't write " << name << " file: " << error << '\n';
      leftInPlace();
    };
    std::string startsRest;
    std::string lastRunTrailer;
    std::string error;
    if (scan.writesStarts() && !scan.finishStarts(startsRest, error)) {
      fail(period->startsName, error);
      continue;
    }
    if (!scan.finishLastRun(lastRunTrailer, error)) {
      fail(period->lastRunName, error);
      continue;
    }
    if (period->newPeriod) {
      if (ctx_.fs.exists(period->colorName) ||
          ctx_.fs.exists(period->plainName)) {
        ctx_.out << "\tA new " << kind.word << ": " << period->colorName
                 << " and " << period->plainName << " kept as "
                 << period->lastColorName << " and " << period->lastPlainName
                 << '\n';
      }
      if (!keepCopy(ctx_, period->colorName, period->lastColorName) ||
          !keepCopy(ctx_, period->plainName, period->lastPlainName)) {
        leftInPlace();
        continue;
      }
    }
    // Tonight's entries were read already; the old files may now go.
    period->oldStarts.reset();
    period->oldLastRun.reset();
    if (scan.writesStarts()) {
      if (!period->startsOut->commit(startsRest, error)) {
        fail(period->startsName, error);
        continue;
      }
      pending.erase(pending.begin());
    }
    if (!period->lastRunOut->commit(lastRunTrailer, error)) {
      fail(period->lastRunName, error);
      continue;
    }
    pending.erase(pending.begin());
    written =
        putInPlace(ctx_.out, *period->colorOut, period->colorName) && written;
    written =
        putInPlace(ctx_.out, *period->plainOut, period->plainName) && written;
  }
  return written;
}

}  // namespace murel
