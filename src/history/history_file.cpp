#include "history/history_file.h"

#include <initializer_list>
#include <string_view>

#include "config/own_files.h"
#include "platform/file_names.h"
#include "platform/format.h"
#include "platform/text_mode.h"

namespace murel {

namespace {

constexpr std::string_view kAppendFailed =
    "Error opening Murel.NFO, for append.\n";
constexpr std::string_view kNoGraphsEver =
    "Murel will not generate any graph information\n";
constexpr std::string_view kNoGraphsToday =
    "Murel/2 will not generate any graph information\n";
constexpr std::string_view kSameDay = "\t\t\tDid not update NFO file!\n";
constexpr std::string_view kNoTempFile =
    "\tCannot open temporary file. Not enough space?\n";
constexpr std::string_view kNotUpdated =
    "\tMurel.NFO will not be correctly updated!\n";

// 15 lines give the 14 differences of the graphs.
constexpr std::size_t kKeptEntries = kGraphDays + 1;
constexpr std::size_t kDateChars = 8;
constexpr std::size_t kLongestWord = 4096;

constexpr std::string_view kMonthNames[] = {
    "Err ", "Jan ", "Feb ", "Mar ", "Apr ", "May ", "Jun ",
    "Jul ", "Aug ", "Sep ", "Oct ", "Nov ", "Dec ",
};

struct HistoryEntry {
  std::string date;
  std::uint32_t uploadKb = 0;
  std::uint32_t downloadKb = 0;
  std::uint32_t calls = 0;
};

std::string historyLine(const HistoryEntry& entry) {
  return entry.date + "    " + padLeft(formatUnsigned(entry.uploadKb), 8) +
         "  " + padLeft(formatUnsigned(entry.downloadKb), 8) + "  " +
         padLeft(formatUnsigned(entry.calls), 8) + "\n";
}

bool isSpace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f';
}

// One whitespace-separated word, looked at as it streams past so that a
// word of any length costs no memory.
struct Token {
  std::size_t length = 0;
  std::string head;  // the first kDateChars characters
  bool digitsOnly = true;
  std::uint64_t value = 0;  // stops growing once past 32 bits
};

// Splits the history into groups of a date and three counters. A line end
// is plain whitespace, so LF-only files and odd spacing read the same.
class GroupReader {
 public:
  enum class Result { group, end, malformed };

  explicit GroupReader(TextReader& reader) : reader_(reader) {}

  Result next(HistoryEntry& entry) {
    if (!skipSpace()) {
      return Result::end;
    }
    groupLine_ = line_;
    Token date = readToken();
    if (date.length != kDateChars) {
      return Result::malformed;
    }
    std::uint32_t values[3] = {};
    for (std::uint32_t& value : values) {
      if (!skipSpace()) {
        return Result::malformed;
      }
      const Token number = readToken();
      if (!number.digitsOnly || number.value > 0xFFFFFFFFu) {
        return Result::malformed;
      }
      value = static_cast<std::uint32_t>(number.value);
    }
    entry.date = std::move(date.head);
    entry.uploadKb = values[0];
    entry.downloadKb = values[1];
    entry.calls = values[2];
    return Result::group;
  }

  // The line on which the last group began, counted from 1.
  std::size_t groupLine() const { return groupLine_; }

 private:
  // Leaves the next character of a word in `pending_`; false at the end.
  bool skipSpace() {
    for (;;) {
      const int c = reader_.get();
      if (c < 0) {
        return false;
      }
      if (!isSpace(c)) {
        pending_ = c;
        return true;
      }
      if (c == '\n') {
        ++line_;
      }
    }
  }

  Token readToken() {
    Token token;
    int c = pending_;
    pending_ = -1;
    for (; c >= 0 && !isSpace(c); c = reader_.get()) {
      if (token.length == kLongestWord) {
        // No date or counter is this long: the group is malformed, reading
        // stops at it, and the rest of the word (a damaged file can hold a
        // gigabyte of it) need not be read at all.
        token.digitsOnly = false;
        break;
      }
      if (token.head.size() < kDateChars) {
        token.head += static_cast<char>(c);
      }
      ++token.length;
      if (c < '0' || c > '9') {
        token.digitsOnly = false;
      } else if (token.value <= 0xFFFFFFFFu) {
        token.value = token.value * 10 + static_cast<unsigned>(c - '0');
      }
    }
    if (c == '\n') {
      ++line_;
    }
    return token;
  }

  TextReader& reader_;
  int pending_ = -1;
  std::size_t line_ = 1;
  std::size_t groupLine_ = 1;
};

// The newest entries of the history, whatever its length: older ones are
// overwritten as reading goes on, so a huge file costs no more memory.
class NewestEntries {
 public:
  void add(HistoryEntry entry) {
    ring_[read_ % kKeptEntries] = std::move(entry);
    ++read_;
  }
  std::size_t size() const {
    return read_ < kKeptEntries ? read_ : kKeptEntries;
  }
  // Entry `i` of the kept ones, oldest first.
  const HistoryEntry& operator[](std::size_t i) const {
    return ring_[(read_ - size() + i) % kKeptEntries];
  }

 private:
  std::array<HistoryEntry, kKeptEntries> ring_{};
  std::size_t read_ = 0;
};

// The month number in characters 5 and 6 of a date, read as atoi() reads
// them: a sign is taken, anything that is not a number gives 0.
int monthNumber(std::string_view date) {
  const std::string_view digits = date.substr(4, 2);
  std::size_t pos = 0;
  bool negative = false;
  if (pos < digits.size() && (digits[pos] == '+' || digits[pos] == '-')) {
    negative = digits[pos] == '-';
    ++pos;
  }
  int value = 0;
  for (; pos < digits.size() && digits[pos] >= '0' && digits[pos] <= '9';
       ++pos) {
    value = value * 10 + (digits[pos] - '0');
  }
  return negative ? -value : value;
}

std::string dayLabel(std::string_view date) {
  const int month = monthNumber(date);
  // A month outside 1-12 has no name; it reads like the "00" of a bad date.
  const std::string_view name =
      kMonthNames[(month >= 0 && month <= 12) ? month : 0];
  return std::string(name) + std::string(date.substr(6, 2));
}

// A counter that went down (the node files were reset) counts as no
// activity rather than as a huge wrapped figure.
std::uint32_t growth(std::uint32_t newer, std::uint32_t older) {
  return newer > older ? newer - older : 0;
}

void fillDailyRows(const NewestEntries& entries, DailyRows& dailyRows) {
  std::size_t row = kGraphDays;
  for (std::size_t cur = entries.size() - 1; cur > 0 && row > 0; --cur) {
    const HistoryEntry& newer = entries[cur];
    const HistoryEntry& older = entries[cur - 1];
    GraphRow& target = dailyRows[--row];
    target.label = dayLabel(newer.date);
    target.calls = growth(newer.calls, older.calls);
    target.uploadKb = growth(newer.uploadKb, older.uploadKb);
    target.downloadKb = growth(newer.downloadKb, older.downloadKb);
  }
}

}  // namespace

HistoryUpdate updateHistory(FileSystem& fs,
                            const std::vector<DirEntry>& listing,
                            std::ostream& out, const Date& today,
                            const std::string& runDate, const RunTotals& totals,
                            DailyRows& dailyRows) {
  HistoryUpdate update;
  const std::string nfoPath = resolveFixedName(listing, kHistoryName);
  const std::string newLine = toTextMode(
      historyLine({runDate, totals.uploadKb, totals.downloadKb, totals.calls}));
  // The system's reason follows the fixed messages on a line of its own.
  std::string error;
  const auto fail = [&](std::initializer_list<std::string_view> messages) {
    for (std::string_view message : messages) {
      out << message;
    }
    out << error << '\n';
    update.written = false;
    return update;
  };

  if (!fs.openInput(nfoPath, error)) {
    // No history yet: start one. A single day has nothing to draw.
    if (!fs.appendToFile(nfoPath, newLine, error)) {
      return fail({kAppendFailed, kNoGraphsEver});
    }
    return update;
  }
  // The whole date, not just the day of the month: a run a month after
  // the last one still owes the history its line.
  if (fs.modifiedDate(nfoPath) == today) {
    out << kSameDay;
  } else if (!fs.appendToFile(nfoPath, newLine, error)) {
    return fail({kAppendFailed, kNoGraphsToday});
  }

  auto input = fs.openInput(nfoPath, error);
  if (!input) {
    return fail({kAppendFailed, kNoGraphsToday});
  }
  TextReader reader(*input);
  GroupReader groups(reader);
  NewestEntries entries;
  HistoryEntry entry;
  auto result = GroupReader::Result::group;
  while ((result = groups.next(entry)) == GroupReader::Result::group) {
    entries.add(std::move(entry));
  }
  if (const std::string readError = input->readError(); !readError.empty()) {
    // What a failed read hid may be any number of lines: keep them all.
    error = nfoPath + ": " + readError;
    out << "\tCannot read " << nfoPath << "; the file was left untrimmed.\n";
    return fail({});
  }
  // Closed before the rewrite: Windows does not replace a file that is
  // still open.
  input.reset();
  if (result == GroupReader::Result::malformed) {
    // Rewriting only what was read would drop every line after this one.
    out << "\tCannot read line " << groups.groupLine() << " of " << nfoPath
        << "; the file was left untrimmed.\n";
    return update;
  }
  if (entries.size() == 0) {
    return update;
  }

  std::string kept;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    kept += historyLine(entries[i]);
  }
  // The temporary file replaces the history in one step, so a failure at
  // any point leaves murel.nfo as it was; the graphs do not depend on it
  // and are still drawn from what was read, even a single day.
  const auto temp = fs.createOutput(nfoPath, error, kHistoryTempName);
  bool rewritten = temp != nullptr;
  if (rewritten && !temp->commit(toTextMode(kept), error)) {
    error = nfoPath + ": " + error;
    rewritten = false;
  }
  if (!rewritten) {
    fail({kNoTempFile, kNotUpdated});
    update.drawGraphs = true;
  } else if (entries.size() == 1) {
    return update;
  }
  fillDailyRows(entries, dailyRows);
  update.drawGraphs = true;
  return update;
}

}  // namespace murel
