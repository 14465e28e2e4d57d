#include "stats/period_scan.h"

#include <algorithm>

#include "stats/little_endian.h"

namespace murel {

namespace {

// Entries are read and written in blocks of this many, so that the
// snapshots cost a few hundred kilobytes of memory whatever the board.
constexpr std::size_t kBlockEntries = 8192;

void putLittleEndian(std::string& out, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) {
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

}  // namespace

std::string encodeSnapshotHeader(const SnapshotHeader& header) {
  std::string bytes(kSnapshotMagic);
  putLittleEndian(bytes, kSnapshotVersion, 2);
  bytes += header.kind;
  bytes += '\0';
  // Eight bytes each whatever the dates hold; one that is not eight digits
  // is refused when read back.
  for (const std::string& date : {header.periodStart, header.lastRun}) {
    std::string field = date.substr(0, 8);
    field.resize(8, ' ');
    bytes += field;
  }
  putLittleEndian(bytes, header.recordBytes, 4);
  return bytes;
}

std::optional<SnapshotHeader> decodeSnapshotHeader(std::string_view bytes,
                                                   std::string& reason) {
  if (bytes.size() < kSnapshotHeaderBytes) {
    reason = "too short for a snapshot";
    return std::nullopt;
  }
  if (bytes.substr(0, kSnapshotMagic.size()) != kSnapshotMagic) {
    reason = "not a Murel/2 snapshot";
    return std::nullopt;
  }
  if (readLittleEndian(bytes.data() + 8, 2) != kSnapshotVersion) {
    reason = "a snapshot of another version";
    return std::nullopt;
  }
  SnapshotHeader header;
  header.kind = bytes[10];
  header.periodStart = std::string(bytes.substr(12, 8));
  header.lastRun = std::string(bytes.substr(20, 8));
  header.recordBytes = readLittleEndian(bytes.data() + 28, 4);
  return header;
}

std::string encodeSnapshotTrailer(std::uint32_t entries) {
  std::string bytes;
  putLittleEndian(bytes, entries, 4);
  bytes += kSnapshotEnd;
  return bytes;
}

std::optional<std::uint32_t> decodeSnapshotTrailer(std::string_view bytes) {
  if (bytes.size() != kSnapshotTrailerBytes ||
      bytes.substr(4) != kSnapshotEnd) {
    return std::nullopt;
  }
  return readLittleEndian(bytes.data(), 4);
}

std::uint32_t nameKey(std::string_view name) {
  std::uint32_t key = 2166136261u;
  for (const char c : name) {
    key ^= static_cast<unsigned char>(c);
    key *= 16777619u;
  }
  return key;
}

PeriodScan::PeriodScan(Baseline baseline, InputFile* oldEntries,
                       std::uint32_t oldCount, std::uint32_t oldRecordBytes,
                       SnapshotHeader header, OutputFile& newSnapshot)
    : baseline_(oldEntries == nullptr ? Baseline::startNow : baseline),
      oldEntries_(oldEntries),
      oldCount_(oldCount),
      oldRecordBytes_(oldRecordBytes),
      header_(std::move(header)),
      out_(newSnapshot) {}

void PeriodScan::start(std::size_t recordBytes) {
  header_.recordBytes = static_cast<std::uint32_t>(recordBytes);
  // Records of another size mean another USER.BBS (converted or copied in):
  // its positions say nothing about the old entries.
  if (baseline_ != Baseline::startNow && oldRecordBytes_ != recordBytes) {
    baseline_ = Baseline::startNow;
    otherRecordSize_ = true;
  }
  if (baseline_ != Baseline::startNow) {
    oldBlock_.resize(kBlockEntries * kSnapshotEntryBytes);
  }
  newBlock_.reserve(kBlockEntries * kSnapshotEntryBytes);
  newBlock_ = encodeSnapshotHeader(header_);
}

std::optional<PeriodScan::Entry> PeriodScan::nextOldEntry(bool& cutShort) {
  cutShort = false;
  if (oldBlockAt_ == oldBlockEnd_) {
    // After a short read only the whole entries before it are trusted.
    if (oldCutShort_) {
      cutShort = true;
      return std::nullopt;
    }
    if (oldRead_ >= oldCount_) {
      return std::nullopt;
    }
    const std::size_t wanted =
        std::min<std::size_t>(kBlockEntries, oldCount_ - oldRead_) *
        kSnapshotEntryBytes;
    const std::size_t got = oldEntries_->read(oldBlock_.data(), wanted);
    oldBlockAt_ = 0;
    oldBlockEnd_ = got / kSnapshotEntryBytes * kSnapshotEntryBytes;
    oldCutShort_ = got < wanted;
    if (oldBlockEnd_ == 0) {
      cutShort = true;
      return std::nullopt;
    }
  }
  const char* bytes = oldBlock_.data() + oldBlockAt_;
  oldBlockAt_ += kSnapshotEntryBytes;
  ++oldRead_;
  const auto number = [bytes](std::size_t index) {
    return readLittleEndian(bytes + index * 4, 4);
  };
  return Entry{number(0),
               {number(1), number(2), number(3)},
               {number(4), number(5), number(6)}};
}

void PeriodScan::take(const UserCounters& user) {
  const Counters now{user.calls, user.uploadKb, user.downloadKb};
  Entry entry{nameKey(user.name), now, now};
  if (baseline_ != Baseline::startNow) {
    bool cutShort = false;
    const std::optional<Entry> old = nextOldEntry(cutShort);
    if (old && old->key == entry.key) {
      entry.start = baseline_ == Baseline::newPeriod ? old->last : old->start;
      // A counter below where it stood at the period's start or at the last
      // run was reset by the board: it counts as its current value, and
      // from 0 on the following nights.
      const auto from = [](std::uint32_t current, std::uint32_t start,
                           std::uint32_t last) {
        return current < start || current < last ? 0 : start;
      };
      entry.start = {
          from(now.calls, entry.start.calls, old->last.calls),
          from(now.uploadKb, entry.start.uploadKb, old->last.uploadKb),
          from(now.downloadKb, entry.start.downloadKb, old->last.downloadKb)};
    } else if (!cutShort) {
      // A record the old snapshot did not hold, or held under another
      // name: a new user, who counts from 0.
      entry.start = {};
    }
  }
  putEntry(entry);
  if (user.omitted) {
    return;
  }
  RankEntry figures;
  figures.timesCalled = static_cast<std::uint16_t>(
      std::min<std::uint32_t>(now.calls - entry.start.calls, 0xFFFF));
  figures.uploadKb = now.uploadKb - entry.start.uploadKb;
  figures.downloadKb = now.downloadKb - entry.start.downloadKb;
  totals_.calls += figures.timesCalled;
  totals_.uploadKb += figures.uploadKb;
  totals_.downloadKb += figures.downloadKb;
  if (figures.timesCalled != 0 || figures.uploadKb != 0 ||
      figures.downloadKb != 0) {
    ++totals_.userCount;
  }
  if (!rankings_.couldTake(figures)) {
    return;
  }
  std::copy(user.name.begin(),
            user.name.begin() + static_cast<std::ptrdiff_t>(
                                    std::min(user.name.size(), kNameBytes - 1)),
            figures.name.begin());
  offerToAll(rankings_, figures);
}

void PeriodScan::putEntry(const Entry& entry) {
  putLittleEndian(newBlock_, entry.key, 4);
  for (const Counters& counters : {entry.start, entry.last}) {
    putLittleEndian(newBlock_, counters.calls, 4);
    putLittleEndian(newBlock_, counters.uploadKb, 4);
    putLittleEndian(newBlock_, counters.downloadKb, 4);
  }
  ++written_;
  if (newBlock_.size() >= kBlockEntries * kSnapshotEntryBytes) {
    flush();
  }
}

void PeriodScan::flush() {
  // After a failed write the snapshot can no longer be committed; the
  // figures are still ranked, for the bulletins' sake.
  if (writeError_.empty() && !newBlock_.empty()) {
    out_.write(newBlock_, writeError_);
  }
  newBlock_.clear();
}

bool PeriodScan::finish(std::string& trailer, std::string& error) {
  if (newBlock_.empty() && written_ == 0) {
    // start() was never called: not even a header went out.
    newBlock_ = encodeSnapshotHeader(header_);
  }
  flush();
  if (!writeError_.empty()) {
    error = writeError_;
    return false;
  }
  trailer = encodeSnapshotTrailer(written_);
  return true;
}

}  // namespace murel
