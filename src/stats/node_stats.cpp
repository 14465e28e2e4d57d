#include "stats/node_stats.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "config/own_files.h"
#include "platform/ascii.h"
#include "stats/little_endian.h"

namespace murel {

namespace {

constexpr std::size_t kNodeStatsBytes = 25;
constexpr std::size_t kCallsOffset = 1;
constexpr std::size_t kDownloadOffset = 17;
constexpr std::size_t kUploadOffset = 21;

}  // namespace

std::vector<std::string> selectNodeFiles(const std::vector<DirEntry>& listing) {
  std::vector<std::pair<std::string, std::string>> found;  // upper, as listed
  for (const DirEntry& entry : listing) {
    if (entry.kind == EntryKind::regularFile && isNodeFileName(entry.name)) {
      found.emplace_back(upperAscii(entry.name), entry.name);
    }
  }
  // Spellings that differ only in case follow each other by their own
  // bytes, so the order never depends on the listing.
  std::sort(found.begin(), found.end());
  std::vector<std::string> names;
  names.reserve(found.size());
  for (auto& [upper, name] : found) {
    names.push_back(std::move(name));
  }
  return names;
}

void scanNodeStats(FileSystem& fs, const std::vector<DirEntry>& listing,
                   RunTotals& totals) {
  for (const std::string& name : selectNodeFiles(listing)) {
    // A node file that cannot be opened or is cut short ends the sums
    // there; the nodes before it still count. Stopping, rather than
    // skipping it, keeps the totals the board's callers are used to.
    std::string error;
    const std::unique_ptr<InputFile> file = fs.openInput(name, error);
    if (!file) {
      break;
    }
    char bytes[kNodeStatsBytes];
    if (file->read(bytes, kNodeStatsBytes) != kNodeStatsBytes) {
      break;
    }
    totals.calls += readLittleEndian(bytes + kCallsOffset, 4);
    totals.downloadKb += readLittleEndian(bytes + kDownloadOffset, 4);
    totals.uploadKb += readLittleEndian(bytes + kUploadOffset, 4);
  }
  // The bulletins divide by these two.
  if (totals.calls == 0) {
    totals.calls = 1;
  }
  if (totals.userCount == 0) {
    totals.userCount = 1;
  }
}

}  // namespace murel
