#include "stats/user_file.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/ascii.h"
#include "stats/little_endian.h"

namespace murel {

namespace {

// The first record is probed for its size code; 240 bytes is the usual
// long-counter record.
constexpr std::size_t kProbeBytes = 240;
constexpr std::size_t kSizeCodeOffset = 161;
constexpr std::size_t kShortRecordBytes = 180;
constexpr std::size_t kTimesCalledOffset = 128;
constexpr std::size_t kUpload16Offset = 168;
constexpr std::size_t kDownload16Offset = 170;
constexpr std::size_t kUpload32Offset = 202;
constexpr std::size_t kDownload32Offset = 206;
// Large reads keep a board of a million users close to the speed of the
// disk; the buffer is the scan's only memory, whatever the file's size.
constexpr std::size_t kBufferBytes = 128 * 1024;

struct RecordLayout {
  std::size_t recordBytes = kShortRecordBytes;
  bool longCounters = false;
};

RecordLayout layoutFor(unsigned char sizeCode) {
  if (sizeCode == 0) {
    return {};
  }
  return {sizeCode * std::size_t{20}, true};
}

// A field that does not lie wholly inside the record reads as 0: size codes
// 1 to 10 give records too short for their counters, and the bytes past a
// record belong to the next user.
std::uint32_t field(const char* record, std::size_t recordBytes,
                    std::size_t offset, std::size_t width) {
  return offset + width <= recordBytes
             ? readLittleEndian(record + offset, width)
             : 0;
}

// The name runs to its NUL; one without a NUL in its first 36 bytes keeps
// 35, and none runs past the end of a short record.
std::size_t maxNameBytes(std::size_t recordBytes) {
  return std::min(recordBytes, kNameBytes - 1);
}

std::string_view recordName(const char* record, std::size_t recordBytes) {
  const std::size_t limit = maxNameBytes(recordBytes);
  const void* nul = std::memchr(record, '\0', limit);
  return {record, nul != nullptr ? static_cast<std::size_t>(
                                       static_cast<const char*>(nul) - record)
                                 : limit};
}

// Whether the record's name is `omitted`, ASCII letters folded. Compared in
// place, without measuring the name first: nearly every name differs from
// the omitted ones in its first bytes, and this runs for every user.
bool nameIs(const char* record, std::size_t recordBytes,
            std::string_view omitted) {
  const std::size_t limit = maxNameBytes(recordBytes);
  if (omitted.size() > limit) {
    return false;
  }
  for (std::size_t i = 0; i < omitted.size(); ++i) {
    if (record[i] == '\0' || lowerAscii(record[i]) != lowerAscii(omitted[i])) {
      return false;
    }
  }
  return omitted.size() == limit || record[omitted.size()] == '\0';
}

bool isOmitted(const char* record, std::size_t recordBytes,
               const Settings& settings) {
  const int count = std::clamp(settings.omitCount, 0, kMaxOmitNames);
  for (int i = count - 1; i >= 0; --i) {
    if (nameIs(record, recordBytes,
               settings.omitList[static_cast<std::size_t>(i)])) {
      return true;
    }
  }
  return false;
}

class RecordScanner {
 public:
  RecordScanner(RecordLayout layout, const Settings& settings, UserScan& scan,
                UserRecordSink* sink)
      : layout_(layout), settings_(settings), scan_(scan), sink_(sink) {}

  void scanRecord(const char* record) {
    const std::size_t size = layout_.recordBytes;
    const bool omitted = isOmitted(record, size, settings_);
    RankEntry candidate;
    candidate.timesCalled =
        static_cast<std::uint16_t>(field(record, size, kTimesCalledOffset, 2));
    if (layout_.longCounters) {
      candidate.uploadKb = field(record, size, kUpload32Offset, 4);
      candidate.downloadKb = field(record, size, kDownload32Offset, 4);
    } else {
      candidate.uploadKb = field(record, size, kUpload16Offset, 2);
      candidate.downloadKb = field(record, size, kDownload16Offset, 2);
    }
    if (sink_ != nullptr) {
      sink_->take({recordName(record, size), candidate.timesCalled,
                   candidate.uploadKb, candidate.downloadKb, omitted});
    }
    if (omitted) {
      return;
    }
    ++counted_;
    if (!scan_.rankings.couldTake(candidate)) {
      return;
    }
    const std::string_view name = recordName(record, size);
    if (!scan_.rankings.wouldTake(candidate.timesCalled, candidate.uploadKb,
                                  candidate.downloadKb, name)) {
      return;
    }
    std::copy(name.begin(), name.end(), candidate.name.begin());
    offerToAll(scan_.rankings, candidate);
  }

  std::uint32_t counted() const { return counted_; }

 private:
  RecordLayout layout_;
  const Settings& settings_;
  UserScan& scan_;
  UserRecordSink* sink_;
  std::uint32_t counted_ = 0;
};

}  // namespace

UserScan scanUserFile(InputFile& userFile, const Settings& settings,
                      UserRecordSink* sink) {
  UserScan scan;
  std::vector<char> buffer(kBufferBytes);
  std::size_t filled = userFile.read(buffer.data(), kProbeBytes);
  // A file too short to hold the size code is taken as short-counter
  // records, of which it holds none.
  const unsigned char sizeCode =
      filled > kSizeCodeOffset
          ? static_cast<unsigned char>(buffer[kSizeCodeOffset])
          : 0;
  const RecordLayout layout = layoutFor(sizeCode);
  // Whole records per block, so no record straddles two reads; a short
  // read means the end of the file (or an error), and its trailing piece
  // of a record is not a user.
  const std::size_t blockBytes =
      kBufferBytes / layout.recordBytes * layout.recordBytes;
  bool more = filled == kProbeBytes;
  if (more) {
    filled += userFile.read(buffer.data() + filled, blockBytes - filled);
    more = filled == blockBytes;
  }
  if (sink != nullptr) {
    sink->start(layout.recordBytes, userFile.size() / layout.recordBytes);
  }
  RecordScanner scanner(layout, settings, scan, sink);
  while (true) {
    for (std::size_t at = 0; at + layout.recordBytes <= filled;
         at += layout.recordBytes) {
      scanner.scanRecord(buffer.data() + at);
    }
    if (!more) {
      break;
    }
    filled = userFile.read(buffer.data(), blockBytes);
    more = filled == blockBytes;
  }
  scan.userCount = scanner.counted() + 1;
  return scan;
}

}  // namespace murel
