#include "platform/file_system.h"

namespace murel {

namespace {
char foldAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (foldAscii(a[i]) != foldAscii(b[i])) {
      return false;
    }
  }
  return true;
}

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

}  // namespace murel
