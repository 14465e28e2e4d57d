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

std::string headerStart(std::string_view magic, std::uint16_t version,
                        char kind) {
  std::string bytes(magic);
  putNumber(bytes, version, 2);
  bytes += kind;
  bytes += '\0';
  return bytes;
}

// The fields both headers begin with; nullopt when they are not ours.
std::optional<SnapshotHeader> decodeHeaderStart(std::string_view bytes,
                                                std::string_view magic,
                                                std::uint16_t version,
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
  if (readLittleEndian(bytes.data() + 8, 2) != version) {
    reason = "a snapshot of another version";
    return std::nullopt;
  }
  SnapshotHeader header;
  header.kind = bytes[10];
  header.periodStart = std::string(bytes.substr(12, 8));
  header.startTaken = std::string(bytes.substr(20, 8));
  return header;
}

// A number of the last-run file: 7 bits a byte, low first, the top bit
// set on all but the last byte. Returns where it ends.
char* putVarint(char* at, std::uint64_t value) {
  while (value >= 0x80) {
    *at++ = static_cast<char>((value & 0x7F) | 0x80);
    value >>= 7;
  }
  *at++ = static_cast<char>(value);
  return at;
}

// Reads one such number of at most five bytes from [at, end); false when
// it runs past `end` or is longer.
bool getVarint(const char*& at, const char* end, std::uint64_t& value) {
  value = 0;
  for (int shift = 0; shift < 35; shift += 7) {
    if (at == end) {
      return false;
    }
    const auto byte = static_cast<unsigned char>(*at++);
    value |= std::uint64_t{byte & 0x7Fu} << shift;
    if ((byte & 0x80) == 0) {
      return true;
    }
  }
  return false;
}

bool getCounter(const char*& at, const char* end, std::uint32_t& counter) {
  std::uint64_t value = 0;
  if (!getVarint(at, end, value) || value > 0xFFFFFFFF) {
    return false;
  }
  counter = static_cast<std::uint32_t>(value);
  return true;
}

void putLittleEndian(char* at, std::uint32_t value) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(at, &value, sizeof value);
  } else {
    for (int i = 0; i < 4; ++i) {
      at[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
  }
}

// The key of `name`; with kCopy, the name is also copied to `to` from the
// words the key is worked out from, which spares the reading thread a
// second pass over every name.
template <bool kCopy>
std::uint32_t keyOf(std::string_view name, [[maybe_unused]] char* to) {
  // FNV-1a eight bytes rather than one at a time: a fraction of the steps,
  // for every user of the board on every night.
  std::uint64_t key = 14695981039346656037u ^ name.size();
  const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
  std::size_t at = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Whole words straight from the name; a copy through a small buffer
    // would make the processor wait for its pieces.
    for (; at + 8 <= name.size(); at += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, bytes + at, sizeof word);
      if constexpr (kCopy) {
        std::memcpy(to + at, &word, sizeof word);
      }
      key = (key ^ word) * 1099511628211u;
    }
    if (at < name.size() && name.size() >= 8) {
      // The last part word is the name's last eight bytes shifted down past
      // those already taken, which leaves its padding zeros on top: one
      // load instead of a byte at a time.
      std::uint64_t word = 0;
      std::memcpy(&word, bytes + name.size() - 8, sizeof word);
      if constexpr (kCopy) {
        std::memcpy(to + name.size() - 8, &word, sizeof word);
      }
      word >>= 8 * (8 - (name.size() - at));
      key = (key ^ word) * 1099511628211u;
      at = name.size();
    }
  }
  for (; at < name.size(); at += 8) {
    std::uint64_t word = 0;
    for (std::size_t i = std::min<std::size_t>(name.size(), at + 8); i > at;
         --i) {
      word = word << 8 | bytes[i - 1];
      if constexpr (kCopy) {
        to[i - 1] = static_cast<char>(bytes[i - 1]);
      }
    }
    key = (key ^ word) * 1099511628211u;
  }
  return static_cast<std::uint32_t>(key ^ (key >> 32));
}

}  // namespace

std::string encodeStartHeader(const SnapshotHeader& header) {
  std::string bytes = headerStart(kStartMagic, kStartVersion, header.kind);
  putDate(bytes, header.periodStart);
  putDate(bytes, header.startTaken);
  putNumber(bytes, header.recordBytes);
  putNumber(bytes, header.entries);
  return bytes;
}

std::string encodeLastRunHeader(const SnapshotHeader& header) {
  std::string bytes = headerStart(kLastRunMagic, kLastRunVersion, header.kind);
  putDate(bytes, header.periodStart);
  putDate(bytes, header.startTaken);
  putDate(bytes, header.lastRun);
  putNumber(bytes, header.recordBytes);
  return bytes;
}

std::optional<SnapshotHeader> decodeStartHeader(std::string_view bytes,
                                                std::string& reason) {
  auto header = decodeHeaderStart(bytes, kStartMagic, kStartVersion,
                                  kStartHeaderBytes, reason);
  if (header) {
    header->recordBytes = readLittleEndian(bytes.data() + 28, 4);
    header->entries = readLittleEndian(bytes.data() + 32, 4);
  }
  return header;
}

std::optional<SnapshotHeader> decodeLastRunHeader(std::string_view bytes,
                                                  std::string& reason) {
  auto header = decodeHeaderStart(bytes, kLastRunMagic, kLastRunVersion,
                                  kLastRunHeaderBytes, reason);
  if (header) {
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
  return keyOf<false>(name, nullptr);
}

std::uint32_t copyNameForKey(std::string_view name, char* to) {
  return keyOf<true>(name, to);
}

void PeriodScan::EntryReader::open(InputFile* file, std::uint32_t count) {
  file_ = file;
  left_ = file != nullptr ? count : 0;
  if (left_ > 0) {
    block_.resize(kBlockEntries * kStartEntryBytes);
  }
}

PeriodScan::EntryReader::Cursor PeriodScan::EntryReader::nextBlock() {
  if (cutShort_ || left_ == 0) {
    return {};
  }
  const std::size_t wanted =
      std::min<std::size_t>(kBlockEntries, left_) * kStartEntryBytes;
  const std::size_t got = file_->read(block_.data(), wanted);
  const std::size_t whole = got / kStartEntryBytes * kStartEntryBytes;
  left_ -= static_cast<std::uint32_t>(whole / kStartEntryBytes);
  // After a short read only the whole entries before it are trusted.
  cutShort_ = got < wanted;
  return {block_.data(), block_.data() + whole};
}

void PeriodScan::LastRunReader::open(InputFile* file, std::uint32_t count,
                                     std::uint64_t bytes) {
  file_ = file;
  cursor_.entriesLeft = file != nullptr ? count : 0;
  bytesLeft_ = file != nullptr ? bytes : 0;
  if (cursor_.entriesLeft > 0) {
    block_.resize(kBlockEntries * kLastRunEntryMaxBytes);
    cursor_.at = block_.data();
    cursor_.end = block_.data();
  } else if (bytesLeft_ > 0) {
    // Bytes where no entry should be.
    cursor_.damaged = true;
  }
}

void PeriodScan::LastRunReader::fill(Cursor& cursor) {
  // Keeps the bytes not decoded yet and reads on behind them, so that an
  // entry never straddles the end of the block.
  const auto kept = static_cast<std::size_t>(cursor.end - cursor.at);
  std::memmove(block_.data(), cursor.at, kept);
  const std::size_t wanted = static_cast<std::size_t>(
      std::min<std::uint64_t>(block_.size() - kept, bytesLeft_));
  const std::size_t got = file_->read(block_.data() + kept, wanted);
  cursor.at = block_.data();
  cursor.end = block_.data() + kept + got;
  bytesLeft_ -= got;
  if (got < wanted) {
    // The file is shorter than it was when checked; what did arrive may
    // still hold whole entries.
    bytesLeft_ = 0;
  }
}

PeriodScan::LastRunReader::Cursor PeriodScan::LastRunReader::readNext(
    Cursor cursor) {
  if (cursor.end - cursor.at <
          static_cast<std::ptrdiff_t>(kLastRunEntryMaxBytes) &&
      bytesLeft_ > 0) {
    fill(cursor);
  }
  const char* at = cursor.at;
  const char* const end = cursor.end;
  LastRunEntry& entry = cursor.pending;
  std::uint64_t skip = 0;
  bool decoded = getVarint(at, end, skip);
  entry.ownStart = (skip & 1) != 0;
  if (decoded && entry.ownStart) {
    decoded = end - at >= 4;
    if (decoded) {
      entry.key = number(at, 0);
      at += 4;
    }
    for (std::uint32_t& counter : entry.start) {
      decoded = decoded && getCounter(at, end, counter);
    }
  }
  for (std::uint32_t& counter : entry.rise) {
    decoded = decoded && getCounter(at, end, counter);
  }
  const std::uint64_t position = cursor.nextPosition + (skip >> 1);
  decoded = decoded && position <= 0xFFFFFFFF;
  --cursor.entriesLeft;
  // The last entry must end the file, and only the last.
  const bool atEnd = at == end && bytesLeft_ == 0;
  if (!decoded || (cursor.entriesLeft == 0) != atEnd) {
    refuse(cursor);
    return cursor;
  }
  cursor.at = at;
  entry.position = static_cast<std::uint32_t>(position);
  cursor.nextPosition = position + 1;
  cursor.pendingValid = true;
  return cursor;
}

void PeriodScan::BlockWriter::start(std::string_view header,
                                    std::size_t blockBytes) {
  block_.assign(std::max(blockBytes, header.size()), '\0');
  std::copy(header.begin(), header.end(), block_.begin());
  used_ = header.size();
}

void PeriodScan::BlockWriter::flush() {
  // After a failed write the file can no longer be committed; the figures
  // are still ranked, for the bulletins' sake.
  if (error_.empty() && used_ > 0) {
    out_.write(std::string_view(block_.data(), used_), error_);
  }
  used_ = 0;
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
    oldStarts_.open(old_.starts, old_.startCount);
    oldLastRun_.open(old_.lastRun, old_.lastRunCount, old_.lastRunBytes);
  }
  if (writesStarts_) {
    startsBlock_.start(encodeStartHeader(header_),
                       kBlockEntries * kStartEntryBytes);
  }
  lastRunBlock_.start(encodeLastRunHeader(header_),
                      kBlockEntries * kLastRunEntryMaxBytes);
}

void PeriodScan::take(const RecordBatch& batch) {
  const bool counting = old_.baseline != Baseline::startNow;
  const bool fromLast = old_.baseline == Baseline::newPeriod;
  const bool writesStarts = writesStarts_;
  const std::uint32_t promised = header_.entries;
  std::uint32_t position = position_;
  std::uint64_t lastRunFrom = nextLastRunPosition_;
  std::uint32_t lastRunCount = lastRunCount_;
  RunTotals totals = totals_;
  EntryReader::Cursor starts = oldStarts_.cursor();
  bool startsCutShort = oldStarts_.cutShort();
  LastRunReader::Cursor lastRuns = oldLastRun_.cursor();
  RankingTables::Floors floors = rankings_.floors();
  // Room for the batch's entries at once: a record writes at most one of
  // each file.
  static_assert(RecordBatch::kCapacity <= kBlockEntries);
  char* lastRunAt = lastRunBlock_.room(batch.count * kLastRunEntryMaxBytes);
  char* startsAt = nullptr;
  if (writesStarts && position < promised) {
    startsAt = startsBlock_.room(
        std::min<std::size_t>(batch.count, promised - position) *
        kStartEntryBytes);
  }

  for (std::size_t i = 0; i < batch.count; ++i) {
    const RecordBatch::Counters& now = batch.counters[i];
    const std::uint32_t key = now.key;
    // Where the period counts this user from.
    std::uint32_t startCalls = now.calls;
    std::uint32_t startUp = now.uploadKb;
    std::uint32_t startDown = now.downloadKb;
    // The start snapshot's entry at this position, as it stands.
    const char* startEntry = nullptr;
    if (counting) {
      if (starts.at == starts.end) {
        starts = oldStarts_.nextBlock();
        startsCutShort = oldStarts_.cutShort();
      }
      if (starts.at != starts.end) {
        startEntry = starts.at;
        starts.at += kStartEntryBytes;
      }
      // The entry the period counts from: the last-run file's where it
      // has a start of its own, else the start snapshot's.
      const LastRunEntry* lastRun = oldLastRun_.entryAt(lastRuns, position);
      bool found = true;
      std::uint32_t countedKey = 0;
      std::uint32_t fromCalls = 0;
      std::uint32_t fromUp = 0;
      std::uint32_t fromDown = 0;
      if (lastRun != nullptr && lastRun->ownStart) {
        countedKey = lastRun->key;
        fromCalls = lastRun->start[0];
        fromUp = lastRun->start[1];
        fromDown = lastRun->start[2];
      } else if (startEntry != nullptr) {
        countedKey = number(startEntry, 0);
        fromCalls = number(startEntry, 1);
        fromUp = number(startEntry, 2);
        fromDown = number(startEntry, 3);
      } else {
        found = false;
      }
      // Where the counters stood at the last run.
      std::uint32_t lastCalls = fromCalls;
      std::uint32_t lastUp = fromUp;
      std::uint32_t lastDown = fromDown;
      if (found && lastRun != nullptr) {
        lastCalls += lastRun->rise[0];
        lastUp += lastRun->rise[1];
        lastDown += lastRun->rise[2];
        if (lastCalls < fromCalls || lastUp < fromUp || lastDown < fromDown) {
          // No counter stood that high: the entry belongs to other starts.
          LastRunReader::refuse(lastRuns);
          lastCalls = fromCalls;
          lastUp = fromUp;
          lastDown = fromDown;
        }
      }
      if (found && countedKey == key) {
        // A counter below where it stood at the last run (and so at the
        // period's start) was reset by the board: it counts as its current
        // value, and from 0 on the following nights.
        startCalls = now.calls < lastCalls ? 0
                     : fromLast            ? lastCalls
                                           : fromCalls;
        startUp = now.uploadKb < lastUp ? 0 : fromLast ? lastUp : fromUp;
        startDown = now.downloadKb < lastDown ? 0
                    : fromLast                ? lastDown
                                              : fromDown;
      } else if (found || !startsCutShort) {
        // A record the old files did not hold, or held under another
        // name: a new user, who counts from 0. Past the end of a start
        // snapshot that ended early, the user starts tonight instead.
        startCalls = 0;
        startUp = 0;
        startDown = 0;
      }
    }
    // What the user did in the period.
    const std::uint32_t riseCalls = now.calls - startCalls;
    const std::uint32_t riseUp = now.uploadKb - startUp;
    const std::uint32_t riseDown = now.downloadKb - startDown;

    // The new files: the start snapshot when a period begins, and the
    // last-run entry of every record that differs from its start entry.
    bool ownStart = false;
    if (writesStarts && position < promised) {
      putLittleEndian(startsAt, key);
      putLittleEndian(startsAt + 4, startCalls);
      putLittleEndian(startsAt + 8, startUp);
      putLittleEndian(startsAt + 12, startDown);
      startsAt += kStartEntryBytes;
    } else if (writesStarts) {
      // Past the records the header promised (the board added users
      // during the run): the record has no start entry.
      ownStart = true;
    } else {
      ownStart = startEntry == nullptr || number(startEntry, 0) != key ||
                 number(startEntry, 1) != startCalls ||
                 number(startEntry, 2) != startUp ||
                 number(startEntry, 3) != startDown;
    }
    if (ownStart || (riseCalls | riseUp | riseDown) != 0) {
      const std::uint64_t skip =
          (position - lastRunFrom) * 2 + (ownStart ? 1 : 0);
      if (!ownStart && (skip | riseCalls | riseUp | riseDown) < 0x80) {
        // Most entries: four numbers of a byte each, written in one go, as
        // the reader takes them.
        putLittleEndian(lastRunAt, static_cast<std::uint32_t>(skip) |
                                       riseCalls << 8 | riseUp << 16 |
                                       riseDown << 24);
        lastRunAt += 4;
      } else {
        lastRunAt = putVarint(lastRunAt, skip);
        if (ownStart) {
          putLittleEndian(lastRunAt, key);
          lastRunAt = putVarint(lastRunAt + 4, startCalls);
          lastRunAt = putVarint(lastRunAt, startUp);
          lastRunAt = putVarint(lastRunAt, startDown);
        }
        lastRunAt = putVarint(lastRunAt, riseCalls);
        lastRunAt = putVarint(lastRunAt, riseUp);
        lastRunAt = putVarint(lastRunAt, riseDown);
      }
      lastRunFrom = std::uint64_t{position} + 1;
      ++lastRunCount;
    }
    ++position;

    if (batch.omitted[i]) {
      continue;
    }
    const auto calls =
        static_cast<std::uint16_t>(std::min<std::uint32_t>(riseCalls, 0xFFFF));
    // Most users did nothing in the period, and a figure of 0 is never
    // listed.
    if ((calls | riseUp | riseDown) == 0) {
      continue;
    }
    totals.calls += calls;
    totals.uploadKb += riseUp;
    totals.downloadKb += riseDown;
    ++totals.userCount;
    if (!RankingTables::couldTake(floors, calls, riseUp, riseDown)) {
      continue;
    }
    const std::string_view name = batch.name(i);
    if (!rankings_.wouldTake(calls, riseUp, riseDown, name)) {
      continue;
    }
    RankEntry figures;
    figures.timesCalled = calls;
    figures.uploadKb = riseUp;
    figures.downloadKb = riseDown;
    std::copy(name.begin(), name.end(), figures.name.begin());
    offerToAll(rankings_, figures);
    floors = rankings_.floors();
  }

  lastRunBlock_.keepUpTo(lastRunAt);
  oldStarts_.restore(starts);
  oldLastRun_.restore(lastRuns);
  position_ = position;
  nextLastRunPosition_ = lastRunFrom;
  lastRunCount_ = lastRunCount;
  totals_ = totals;
}

bool PeriodScan::finishStarts(std::string& rest, std::string& error) {
  // Records the header promised that the scan did not find (the board
  // removed users during the run) get an empty entry, of key 0: whoever
  // takes that place later counts as a new user.
  for (std::uint32_t at = position_; at < header_.entries; ++at) {
    std::fill_n(startsBlock_.room(kStartEntryBytes), kStartEntryBytes, '\0');
  }
  startsBlock_.flush();
  rest.clear();
  error = startsError_;
  return error.empty();
}

bool PeriodScan::finishLastRun(std::string& rest, std::string& error) {
  lastRunBlock_.flush();
  rest = encodeSnapshotTrailer(lastRunCount_);
  error = lastRunError_;
  return error.empty();
}

}  // namespace murel
