#include "stats/period_scan.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "stats/little_endian.h"

namespace murel {

namespace {

// Entries are read and written in blocks of this many, so that the
// snapshots cost a few hundred kilobytes of memory whatever the board.
constexpr std::size_t kBlockEntries = 8192;

void putNumber(std::string& out, std::uint32_t value, int width = 4) {
  for (int i = 0; i < width; ++i) {
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

// The `index`th number of an entry. Every entry of every user passes
// here, so a little-endian host copies it whole.
std::uint32_t number(const char* entry, std::size_t index) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint32_t value = 0;
    std::memcpy(&value, entry + index * 4, sizeof value);
    return value;
  } else {
    return readLittleEndian(entry + index * 4, 4);
  }
}

// Eight bytes whatever the date holds; one that is not eight digits is
// refused when read back.
void putDate(std::string& out, const std::string& date) {
  std::string field = date.substr(0, 8);
  field.resize(8, ' ');
  out += field;
}

std::string headerStart(std::string_view magic, char kind) {
  std::string bytes(magic);
  putNumber(bytes, kSnapshotVersion, 2);
  bytes += kind;
  bytes += '\0';
  return bytes;
}

// The fields both headers begin with; nullopt when they are not ours.
std::optional<SnapshotHeader> decodeHeaderStart(std::string_view bytes,
                                                std::string_view magic,
                                                std::size_t size,
                                                std::string& reason) {
  if (bytes.size() < size) {
    reason = "too short for a snapshot";
    return std::nullopt;
  }
  if (bytes.substr(0, magic.size()) != magic) {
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
  return header;
}

}  // namespace

std::string encodeStartHeader(const SnapshotHeader& header) {
  std::string bytes = headerStart(kStartMagic, header.kind);
  putDate(bytes, header.periodStart);
  putDate(bytes, header.startTaken);
  putNumber(bytes, header.recordBytes);
  putNumber(bytes, header.entries);
  return bytes;
}

std::string encodeLastRunHeader(const SnapshotHeader& header) {
  std::string bytes = headerStart(kLastRunMagic, header.kind);
  putDate(bytes, header.periodStart);
  putDate(bytes, header.startTaken);
  putDate(bytes, header.lastRun);
  putNumber(bytes, header.recordBytes);
  return bytes;
}

std::optional<SnapshotHeader> decodeStartHeader(std::string_view bytes,
                                                std::string& reason) {
  auto header =
      decodeHeaderStart(bytes, kStartMagic, kStartHeaderBytes, reason);
  if (header) {
    header->startTaken = std::string(bytes.substr(20, 8));
    header->recordBytes = readLittleEndian(bytes.data() + 28, 4);
    header->entries = readLittleEndian(bytes.data() + 32, 4);
  }
  return header;
}

std::optional<SnapshotHeader> decodeLastRunHeader(std::string_view bytes,
                                                  std::string& reason) {
  auto header =
      decodeHeaderStart(bytes, kLastRunMagic, kLastRunHeaderBytes, reason);
  if (header) {
    header->startTaken = std::string(bytes.substr(20, 8));
    header->lastRun = std::string(bytes.substr(28, 8));
    header->recordBytes = readLittleEndian(bytes.data() + 36, 4);
  }
  return header;
}

std::string encodeSnapshotTrailer(std::uint32_t entries) {
  std::string bytes;
  putNumber(bytes, entries);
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
  // FNV-1a eight bytes rather than one at a time: a fraction of the steps,
  // for every user of the board on every night.
  std::uint64_t key = 14695981039346656037u ^ name.size();
  for (std::size_t at = 0; at < name.size(); at += 8) {
    unsigned char bytes[8] = {};
    std::memcpy(bytes, name.data() + at,
                std::min<std::size_t>(8, name.size() - at));
    std::uint64_t word = 0;
    for (int i = 7; i >= 0; --i) {
      word = word << 8 | bytes[i];
    }
    key = (key ^ word) * 1099511628211u;
  }
  return static_cast<std::uint32_t>(key ^ (key >> 32));
}

void PeriodScan::EntryReader::open(InputFile* file, std::uint32_t count,
                                   std::size_t entryBytes) {
  file_ = file;
  left_ = file != nullptr ? count : 0;
  entryBytes_ = entryBytes;
  if (left_ > 0) {
    block_.resize(kBlockEntries * entryBytes);
  }
}

const char* PeriodScan::EntryReader::nextBlock() {
  if (refused_ || cutShort_ || left_ == 0) {
    return nullptr;
  }
  const std::size_t wanted =
      std::min<std::size_t>(kBlockEntries, left_) * entryBytes_;
  const std::size_t got = file_->read(block_.data(), wanted);
  at_ = 0;
  end_ = got / entryBytes_ * entryBytes_;
  left_ -= static_cast<std::uint32_t>(end_ / entryBytes_);
  // After a short read only the whole entries before it are trusted.
  cutShort_ = got < wanted;
  if (end_ == 0) {
    return nullptr;
  }
  const char* entry = block_.data() + at_;
  at_ += entryBytes_;
  return entry;
}

PeriodScan::PeriodScan(const OldSnapshot& old, SnapshotHeader header,
                       OutputFile& newStarts, OutputFile& newLastRun)
    : old_(old),
      header_(std::move(header)),
      startsOut_(newStarts),
      lastRunOut_(newLastRun) {
  if (old_.starts == nullptr) {
    old_.baseline = Baseline::startNow;
  }
}

void PeriodScan::start(std::size_t recordBytes, std::uint64_t records) {
  header_.recordBytes = static_cast<std::uint32_t>(recordBytes);
  // Records past the 2^32nd have no position in the snapshots; a file
  // that large could not be read in a night anyway.
  header_.entries =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(records, 0xFFFFFFFF));
  // Records of another size mean another USER.BBS (converted or copied in):
  // its positions say nothing about the old entries.
  if (old_.baseline != Baseline::startNow && old_.recordBytes != recordBytes) {
    old_.baseline = Baseline::startNow;
    otherRecordSize_ = true;
  }
  writesStarts_ = old_.baseline != Baseline::samePeriod;
  header_.startTaken = writesStarts_ ? header_.lastRun : old_.startTaken;
  if (old_.baseline != Baseline::startNow) {
    oldStarts_.open(old_.starts, old_.startCount, kStartEntryBytes);
    oldLastRun_.open(old_.lastRun, old_.lastRunCount, kLastRunEntryBytes);
  }
  if (writesStarts_) {
    startsBlock_.reserve(kBlockEntries * kStartEntryBytes);
    startsBlock_ = encodeStartHeader(header_);
  }
  lastRunBlock_.reserve(kBlockEntries * kLastRunEntryBytes);
  lastRunBlock_ = encodeLastRunHeader(header_);
}

const SnapshotEntry* PeriodScan::lastRunEntryAt(std::uint32_t position) {
  if (!pendingValid_) {
    if (oldLastRun_.done()) {
      return nullptr;
    }
    const char* entry = oldLastRun_.next();
    if (entry == nullptr) {
      return nullptr;
    }
    pendingPosition_ = number(entry, 0);
    pending_ = {number(entry, 1),
                {number(entry, 2), number(entry, 3), number(entry, 4)},
                {number(entry, 5), number(entry, 6), number(entry, 7)}};
    pendingValid_ = true;
    // Positions rise through the file; one that does not is no entry of
    // ours, and nothing after it is trusted.
    if (pendingPosition_ < position) {
      pendingValid_ = false;
      oldLastRun_.refuse();
      return nullptr;
    }
  }
  if (pendingPosition_ != position) {
    return nullptr;
  }
  pendingValid_ = false;
  return &pending_;
}

void PeriodScan::take(const UserCounters& user, std::uint32_t key) {
  const Counters now{user.calls, user.uploadKb, user.downloadKb};
  Counters start = now;
  // The start snapshot's entry at this position, as it stands.
  const char* startEntry = nullptr;
  if (old_.baseline != Baseline::startNow) {
    startEntry = oldStarts_.next();
    // The entry the period counts from: the last-run file's where it has
    // one, else the start snapshot's.
    const SnapshotEntry* counted = lastRunEntryAt(position_);
    SnapshotEntry fromStarts;
    if (counted == nullptr && startEntry != nullptr) {
      fromStarts.key = number(startEntry, 0);
      fromStarts.start = {number(startEntry, 1), number(startEntry, 2),
                          number(startEntry, 3)};
      fromStarts.last = fromStarts.start;
      counted = &fromStarts;
    }
    if (counted != nullptr && counted->key == key) {
      const Counters& from =
          old_.baseline == Baseline::newPeriod ? counted->last : counted->start;
      const Counters& last = counted->last;
      // A counter below where it stood at the period's start or at the last
      // run was reset by the board: it counts as its current value, and
      // from 0 on the following nights.
      const auto reset = [](std::uint32_t current, std::uint32_t base,
                            std::uint32_t atLast) {
        return current < base || current < atLast ? 0 : base;
      };
      start = {reset(now.calls, from.calls, last.calls),
               reset(now.uploadKb, from.uploadKb, last.uploadKb),
               reset(now.downloadKb, from.downloadKb, last.downloadKb)};
    } else if (counted != nullptr || !oldStarts_.cutShort()) {
      // A record the old files did not hold, or held under another name: a
      // new user, who counts from 0. Past the end of a start snapshot that
      // ended early, the user starts tonight instead.
      start = {};
    }
  }

  // The new files: the start snapshot when a period begins, and the
  // last-run entry of every record that differs from its start entry.
  bool differs = !(start == now);
  if (writesStarts_ && position_ < header_.entries) {
    put({key, start.calls, start.uploadKb, start.downloadKb}, startsBlock_,
        kBlockEntries * kStartEntryBytes, startsOut_, startsError_);
  } else if (writesStarts_) {
    // Past the records the header promised (the board added users during
    // the run): the record has no start entry, so the last-run file holds
    // it.
    differs = true;
  } else {
    differs = differs || startEntry == nullptr ||
              number(startEntry, 0) != key ||
              number(startEntry, 1) != start.calls ||
              number(startEntry, 2) != start.uploadKb ||
              number(startEntry, 3) != start.downloadKb;
  }
  if (differs) {
    put({position_, key, start.calls, start.uploadKb, start.downloadKb,
         now.calls, now.uploadKb, now.downloadKb},
        lastRunBlock_, kBlockEntries * kLastRunEntryBytes, lastRunOut_,
        lastRunError_);
    ++lastRunCount_;
  }
  ++position_;

  if (user.omitted) {
    return;
  }
  RankEntry figures;
  figures.timesCalled = static_cast<std::uint16_t>(
      std::min<std::uint32_t>(now.calls - start.calls, 0xFFFF));
  figures.uploadKb = now.uploadKb - start.uploadKb;
  figures.downloadKb = now.downloadKb - start.downloadKb;
  // Most users did nothing in the period, and a figure of 0 is never
  // listed.
  if (figures.timesCalled == 0 && figures.uploadKb == 0 &&
      figures.downloadKb == 0) {
    return;
  }
  totals_.calls += figures.timesCalled;
  totals_.uploadKb += figures.uploadKb;
  totals_.downloadKb += figures.downloadKb;
  ++totals_.userCount;
  if (!rankings_.couldTake(figures)) {
    return;
  }
  const std::size_t length = std::min(user.name.size(), kNameBytes - 1);
  std::copy_n(user.name.begin(), length, figures.name.begin());
  offerToAll(rankings_, figures);
}

void PeriodScan::put(std::initializer_list<std::uint32_t> values,
                     std::string& block, std::size_t blockBytes,
                     OutputFile& out, std::string& error) {
  char bytes[32];
  std::size_t size = 0;
  for (const std::uint32_t value : values) {
    bytes[size++] = static_cast<char>(value & 0xFF);
    bytes[size++] = static_cast<char>((value >> 8) & 0xFF);
    bytes[size++] = static_cast<char>((value >> 16) & 0xFF);
    bytes[size++] = static_cast<char>((value >> 24) & 0xFF);
  }
  block.append(bytes, size);
  if (block.size() >= blockBytes) {
    flush(block, out, error);
  }
}

void PeriodScan::flush(std::string& block, OutputFile& out,
                       std::string& error) {
  // After a failed write the file can no longer be committed; the figures
  // are still ranked, for the bulletins' sake.
  if (error.empty() && !block.empty()) {
    out.write(block, error);
  }
  block.clear();
}

bool PeriodScan::finishStarts(std::string& rest, std::string& error) {
  // Records the header promised that the scan did not find (the board
  // removed users during the run) get an empty entry, of key 0: whoever
  // takes that place later counts as a new user.
  for (std::uint32_t at = position_; at < header_.entries; ++at) {
    put({0, 0, 0, 0}, startsBlock_, kBlockEntries * kStartEntryBytes,
        startsOut_, startsError_);
  }
  flush(startsBlock_, startsOut_, startsError_);
  rest.clear();
  error = startsError_;
  return error.empty();
}

bool PeriodScan::finishLastRun(std::string& rest, std::string& error) {
  flush(lastRunBlock_, lastRunOut_, lastRunError_);
  rest = encodeSnapshotTrailer(lastRunCount_);
  error = lastRunError_;
  return error.empty();
}

}  // namespace murel
