#include "platform/file_names.h"

#include <array>

#include "platform/ascii.h"

namespace murel {

namespace {

constexpr std::string_view kRunTempPrefix = ".murel2-";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::size_t kTempDigits = 16;

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

bool isDecimal(std::string_view text) {
  if (text.empty()) {
    return false;
  }
  for (char c : text) {
    if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

// ".Murel.BBS.1234.0.tmp": what earlier versions named their temporary
// files, built from the output's name, the process id and a counter.
bool isOlderTemporaryName(std::string_view name) {
  static constexpr std::array<std::string_view, 3> kOutputs = {
      "Murel.BBS", "Murel.TXT", "murel.nfo"};
  if (!name.starts_with('.') || !name.ends_with(kTempSuffix)) {
    return false;
  }
  name.remove_prefix(1);
  name.remove_suffix(kTempSuffix.size());
  const auto counterDot = name.rfind('.');
  if (counterDot == std::string_view::npos ||
      !isDecimal(name.substr(counterDot + 1))) {
    return false;
  }
  name = name.substr(0, counterDot);
  const auto pidDot = name.rfind('.');
  if (pidDot == std::string_view::npos || !isDecimal(name.substr(pidDot + 1))) {
    return false;
  }
  name = name.substr(0, pidDot);
  for (std::string_view output : kOutputs) {
    if (equalsIgnoringAsciiCase(name, output)) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::string resolveFixedName(const std::vector<DirEntry>& listing,
                             std::string_view fixedName) {
  const DirEntry* folded = nullptr;
  for (const DirEntry& entry : listing) {
    if (entry.name == fixedName) {
      return entry.name;
    }
    // Several spellings may exist; the smallest one is taken so that the
    // choice does not depend on the order of the listing.
    if (equalsIgnoringAsciiCase(entry.name, fixedName) &&
        (folded == nullptr || entry.name < folded->name)) {
      folded = &entry;
    }
  }
  return folded != nullptr ? folded->name : std::string(fixedName);
}

std::string temporaryName(std::string_view program, unsigned long long random) {
  static constexpr char kDigits[] = "0123456789abcdef";
  // Built up in place: GCC 12 warns wrongly at -O3 about "." + string.
  std::string name = ".";
  name += program;
  name += '-';
  for (std::size_t i = 0; i < kTempDigits; ++i) {
    name += kDigits[(random >> (4 * (kTempDigits - 1 - i))) & 0xF];
  }
  name += kTempSuffix;
  return name;
}

bool isLeftoverTemporaryName(std::string_view name) {
  if (name.size() == kRunTempPrefix.size() + kTempDigits + kTempSuffix.size() &&
      name.starts_with(kRunTempPrefix) && name.ends_with(kTempSuffix)) {
    const std::string_view digits =
        name.substr(kRunTempPrefix.size(), kTempDigits);
    bool hex = true;
    for (char c : digits) {
      hex = hex && isHexDigit(c);
    }
    if (hex) {
      return true;
    }
  }
  return isOlderTemporaryName(name);
}

}  // namespace murel
