#include "run/periods.h"

#include <optional>
#include <string>
#include <string_view>

#include "bulletin/layout.h"
#include "config/own_files.h"
#include "platform/file_names.h"
#include "platform/text_mode.h"
#include "run/run_date.h"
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
  std::string_view snapshot;
  std::string_view color;
  std::string_view plain;
  std::string_view lastColor;
  std::string_view lastPlain;
};

constexpr PeriodKind kPeriodKinds[] = {
    {'W', "week", "weekly", &Settings::weeklyOn, weekStart, &kWeekHeads,
     kWeeklySnapshotName, kWeekColorName, kWeekPlainName, kLastWeekColorName,
     kLastWeekPlainName},
    {'M', "month", "monthly", &Settings::monthlyOn, monthStart, &kMonthHeads,
     kMonthlySnapshotName, kMonthColorName, kMonthPlainName,
     kLastMonthColorName, kLastMonthPlainName},
};

constexpr std::size_t kCopyBlock = 64 * 1024;

}  // namespace

struct PeriodRuns::Period {
  const PeriodKind* kind = nullptr;
  std::string snapshotName;
  std::string colorName;
  std::string plainName;
  std::string lastColorName;
  std::string lastPlainName;
  // Whether the old snapshot belongs to an earlier period: the finished
  // period's bulletins are then kept before tonight's replace them.
  bool newPeriod = false;
  std::unique_ptr<InputFile> oldEntries;
  std::unique_ptr<OutputFile> snapshotOut;
  std::unique_ptr<OutputFile> colorOut;
  std::unique_ptr<OutputFile> plainOut;
  std::unique_ptr<PeriodScan> scan;
};

// Hands every record to each period's scan.
class PeriodRuns::Fanout : public UserRecordSink {
 public:
  explicit Fanout(const std::vector<std::unique_ptr<Period>>& periods)
      : periods_(periods) {}
  void start(std::size_t recordBytes) override {
    for (const auto& period : periods_) {
      period->scan->start(recordBytes);
    }
  }
  void take(const UserCounters& user) override {
    for (const auto& period : periods_) {
      period->scan->take(user);
    }
  }

 private:
  const std::vector<std::unique_ptr<Period>>& periods_;
};

namespace {

// What an old snapshot says, once it has been checked whole.
struct OldSnapshot {
  SnapshotHeader header;
  std::uint32_t entries = 0;
};

// Reads the snapshot at `name` to its end: its header must be one of
// `kind`'s, dated sensibly, and its trailer must agree with its length.
// nullopt, with `why` saying so in a few words, otherwise.
std::optional<OldSnapshot> checkSnapshot(FileSystem& fs,
                                         const std::string& name,
                                         const PeriodKind& kind,
                                         std::string& why) {
  std::string error;
  const auto file = fs.openInput(name, error);
  if (!file) {
    why = fs.exists(name) ? "cannot be read\n" + error : "";
    return std::nullopt;
  }
  std::string head(kSnapshotHeaderBytes, '\0');
  const std::size_t got = file->read(head.data(), head.size());
  head.resize(got);
  std::optional<SnapshotHeader> header = decodeSnapshotHeader(head, why);
  if (!file->readError().empty()) {
    why = "cannot be read\n" + name + ": " + file->readError();
    return std::nullopt;
  }
  if (!header) {
    why = "is " + why;
    return std::nullopt;
  }
  // The length and the last eight bytes, without holding the file.
  std::uint64_t length = got;
  std::string block(kCopyBlock, '\0');
  std::string tail;
  while (const std::size_t n = file->read(block.data(), block.size())) {
    length += n;
    tail.append(block.data(), n);
    if (tail.size() > kSnapshotTrailerBytes) {
      tail.erase(0, tail.size() - kSnapshotTrailerBytes);
    }
  }
  if (!file->readError().empty()) {
    why = "cannot be read\n" + name + ": " + file->readError();
    return std::nullopt;
  }
  const std::optional<std::uint32_t> entries = decodeSnapshotTrailer(tail);
  if (!entries || length != kSnapshotHeaderBytes +
                                std::uint64_t{*entries} * kSnapshotEntryBytes +
                                kSnapshotTrailerBytes) {
    why = "is cut short or longer than its entries";
    return std::nullopt;
  }
  if (header->kind != kind.kind) {
    why = header->kind == 'W'   ? "is a week's snapshot"
          : header->kind == 'M' ? "is a month's snapshot"
                                : "is a snapshot of no known period";
    return std::nullopt;
  }
  const auto start = parseCompactDate(header->periodStart);
  const auto lastRun = parseCompactDate(header->lastRun);
  if (!start || !lastRun || kind.startOf(*start) != *start ||
      kind.startOf(*lastRun) != *start) {
    why = "is wrongly dated";
    return std::nullopt;
  }
  return OldSnapshot{std::move(*header), *entries};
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
  std::string block(kCopyBlock, '\0');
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

}  // namespace

PeriodRuns::PeriodRuns(RunContext& ctx, const std::vector<DirEntry>& listing)
    : ctx_(ctx) {
  const Date runDay = previousDay(ctx.today);
  for (const PeriodKind& kind : kPeriodKinds) {
    if (!(ctx.settings.*kind.on)) {
      continue;
    }
    auto period = std::make_unique<Period>();
    period->kind = &kind;
    period->snapshotName = resolveFixedName(listing, kind.snapshot);
    period->colorName = resolveFixedName(listing, kind.color);
    period->plainName = resolveFixedName(listing, kind.plain);
    period->lastColorName = resolveFixedName(listing, kind.lastColor);
    period->lastPlainName = resolveFixedName(listing, kind.lastPlain);
    const std::string periodStart = compactDate(kind.startOf(runDay));

    std::string why;
    std::optional<OldSnapshot> old =
        checkSnapshot(ctx.fs, period->snapshotName, kind, why);
    if (old && old->header.periodStart > periodStart) {
      // The clock went back, or the file came from elsewhere: nothing in it
      // can be counted against tonight.
      why = "is of a later " + std::string(kind.word) + " than " +
            dashedDate(runDay);
      old.reset();
    }
    Baseline baseline = Baseline::startNow;
    std::string error;
    if (old) {
      period->oldEntries = ctx.fs.openInput(period->snapshotName, error);
      std::string head(kSnapshotHeaderBytes, '\0');
      // The same file must still be there for the entries to be read.
      if (!period->oldEntries ||
          period->oldEntries->read(head.data(), head.size()) != head.size() ||
          head != encodeSnapshotHeader(old->header)) {
        why = "changed while it was read";
        period->oldEntries.reset();
        old.reset();
      } else if (old->header.periodStart == periodStart) {
        baseline = Baseline::samePeriod;
      } else {
        baseline = Baseline::newPeriod;
        period->newPeriod = true;
      }
    }
    if (!old) {
      // The detail, a system's reason, goes on a line of its own.
      const auto cut = why.find('\n');
      ctx.out << '\t'
              << (why.empty() ? "No " + period->snapshotName + " yet"
                              : period->snapshotName + ' ' + why.substr(0, cut))
              << "; this " << kind.word << "'s figures start tonight.\n";
      if (cut != std::string::npos) {
        ctx.out << '\t' << why.substr(cut + 1) << '\n';
      }
    }

    const auto create = [&](const std::string& name,
                            std::unique_ptr<OutputFile>& out) {
      out = ctx.fs.createOutput(name, error);
      if (!out) {
        ctx.out << "\tUnable to create " << name << ", no " << kind.adjective
                << " bulletins tonight.\n\t" << error << '\n';
      }
      return out != nullptr;
    };
    if (!create(period->snapshotName, period->snapshotOut) ||
        !create(period->colorName, period->colorOut) ||
        !create(period->plainName, period->plainOut)) {
      continue;
    }
    SnapshotHeader header;
    header.kind = kind.kind;
    header.periodStart = periodStart;
    header.lastRun = ctx.runDate;
    period->scan = std::make_unique<PeriodScan>(
        baseline, period->oldEntries.get(), old ? old->entries : 0,
        old ? old->header.recordBytes : 0, std::move(header),
        *period->snapshotOut);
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
  bool written = true;
  for (const auto& period : periods_) {
    const PeriodKind& kind = *period->kind;
    PeriodScan& scan = *period->scan;
    ctx_.out << "Writing " << period->colorName << " file\n";
    if (scan.otherRecordSize()) {
      ctx_.out << '\t' << period->snapshotName
               << " was taken from records of another size; this " << kind.word
               << "'s figures start tonight.\n";
    }
    if (scan.oldCutShort()) {
      ctx_.out << '\t' << period->snapshotName
               << " ended early; the users past its end start tonight.\n";
    }
    const auto keptInPlace = [&] {
      ctx_.out << "The previous " << period->snapshotName << ", "
               << period->colorName << " and " << period->plainName
               << " are left in place.\n";
      written = false;
    };
    std::string trailer;
    std::string error;
    if (!scan.finish(trailer, error)) {
      ctx_.out << "\nCouldn't write " << period->snapshotName
               << " file: " << error << '\n';
      keptInPlace();
      continue;
    }
    Bulletins bulletins =
        writeBulletins(ctx_.settings, publishRankings(scan.rankings()),
                       scan.totals(), *kind.heads);
    if (!ctx_.settings.onExit.empty()) {
      bulletins.color += footerLine(ctx_.settings.onExit);
    }
    // The order makes a run killed between any two renames harmless: the
    // finished period's bulletins are kept before the snapshot that starts
    // the new period goes in, and the snapshot goes in before tonight's
    // bulletins replace them. Until the snapshot is in place every later
    // run still sees a new period and keeps the same bulletins again; once
    // it is, they are safe and the period bulletins are simply rewritten.
    if (period->newPeriod) {
      ctx_.out << "\tA new " << kind.word << ": " << period->colorName
               << " and " << period->plainName << " kept as "
               << period->lastColorName << " and " << period->lastPlainName
               << '\n';
      if (!keepCopy(ctx_, period->colorName, period->lastColorName) ||
          !keepCopy(ctx_, period->plainName, period->lastPlainName)) {
        keptInPlace();
        continue;
      }
    }
    // Tonight's entries were read already; the old file may now go.
    period->oldEntries.reset();
    if (!period->snapshotOut->commit(trailer, error)) {
      ctx_.out << "\nCouldn't write " << period->snapshotName
               << " file: " << error << '\n';
      keptInPlace();
      continue;
    }
    const auto commitBulletin = [&](OutputFile& out, const std::string& name,
                                    std::string_view bytes) {
      if (!out.commit(bytes, error)) {
        ctx_.out << "\nCouldn't write " << name << " file: " << error
                 << "\nThe previous " << name << " is left in place.\n";
        written = false;
      }
    };
    commitBulletin(*period->colorOut, period->colorName, bulletins.color);
    commitBulletin(*period->plainOut, period->plainName,
                   toTextMode(bulletins.plain));
  }
  return written;
}

}  // namespace murel
