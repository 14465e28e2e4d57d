#include "run/json_stats.h"

#include <string_view>

#include "bulletin/cp437.h"
#include "config/version.h"
#include "platform/format.h"

namespace murel {

namespace {

// A JSON string of CP437 bytes: each byte as the character the board's
// callers see, escaped where JSON needs it.
std::string jsonText(std::string_view cp437) {
  std::string out = "\"";
  for (const char c : cp437) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      // displayName() leaves none of these in a name; a setting may hold
      // them, and JSON does not allow them raw.
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else if (byte < 0x80) {
      out += c;
    } else {
      appendUtf8(out, cp437ToUnicode(byte));
    }
  }
  return out + "\"";
}

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) {
    return {};
  }
  return std::string(
      text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// The rows of a list that hold a user, as printed: rows past the last user
// are empty in the bulletins and left out here.
void appendList(std::string& out, std::string_view key, const DisplayList& list,
                std::string_view valueKey, bool last) {
  out += "  \"";
  out += key;
  out += "\": [";
  bool first = true;
  for (std::size_t row = 0; row < list.size(); ++row) {
    if (list[row].name.empty()) {
      continue;
    }
    out += first ? "\n" : ",\n";
    first = false;
    out += "    {\"rank\": " + formatUnsigned(row + 1) +
           ", \"name\": " + jsonText(displayName(list[row].name)) + ", \"";
    out += valueKey;
    out += "\": " + formatUnsigned(list[row].value) + "}";
  }
  out += first ? "]" : "\n  ]";
  out += last ? "\n" : ",\n";
}

}  // namespace

std::string jsonStats(const std::string& runDate, const DisplayLists& lists,
                      const TotalsList& totals, const Settings& settings,
                      const DailyRows* dailyRows) {
  std::string out = "{\n";
  out += "  \"generator\": " + jsonText("Murel/2 " + std::string(kVersion)) +
         ",\n";
  const std::string_view date = runDate;
  out += "  \"date\": \"" + std::string(date.substr(0, 4)) + "-" +
         std::string(date.substr(4, 2)) + "-" + std::string(date.substr(6, 2)) +
         "\",\n";
  appendList(out, "uploads", lists.uploads, "kb", false);
  appendList(out, "downloads", lists.downloads, "kb", false);
  appendList(out, "calls", lists.calls, "times", false);

  // The TOTALS panel row for row; its fourth row is a rule.
  static constexpr std::string_view kTotalsKeys[kTotalsRows] = {
      "uploadKb",
      "averageUploadKbPerCall",
      "downloadKb",
      "averageDownloadKbPerCall",
      "",
      "timesCalled",
      "numberOfUsers",
      "averageCallsPerUser"};
  out += "  \"totals\": {";
  bool first = true;
  for (std::size_t row = 0; row < kTotalsRows; ++row) {
    if (kTotalsKeys[row].empty()) {
      continue;
    }
    out += first ? "\n    \"" : ",\n    \"";
    first = false;
    out += kTotalsKeys[row];
    out += "\": " + formatUnsigned(totals[row].value);
  }
  out += "\n  },\n";
  out += "  \"statsCreatedFor\": [" + jsonText(trimmed(settings.userName1)) +
         ", " + jsonText(trimmed(settings.userName2)) + "]";

  if (dailyRows != nullptr) {
    // Oldest first, as the graphs show them; a day the history does not
    // reach yet has an empty label and no activity.
    out += ",\n  \"daily\": [";
    for (std::size_t row = 0; row < dailyRows->size(); ++row) {
      const GraphRow& day = (*dailyRows)[row];
      out += row == 0 ? "\n" : ",\n";
      out += "    {\"day\": " + jsonText(day.label) +
             ", \"calls\": " + formatUnsigned(day.calls) +
             ", \"uploadKb\": " + formatUnsigned(day.uploadKb) +
             ", \"downloadKb\": " + formatUnsigned(day.downloadKb) + "}";
    }
    out += "\n  ]";
  }
  out += "\n}\n";
  return out;
}

}  // namespace murel
