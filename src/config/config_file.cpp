#include "config/config_file.h"

#include <array>
#include <vector>

#include "config/colors.h"
#include "config/own_files.h"
#include "platform/file_names.h"
#include "platform/memory_input.h"
#include "platform/text_mode.h"

namespace murel {

namespace {

constexpr std::size_t kLineChars = 80;
constexpr std::size_t kUserNameColumn = 38;
constexpr std::size_t kUserNameChars = 36;
constexpr std::string_view kReadingLine = "Reading ";
constexpr std::string_view kNoConfigLine = "Using default colors.\n";

bool isDelimiter(char c) {
  return c == '=' || c == '/' || c == ' ' || c == '\n';
}

std::vector<std::string_view> splitWords(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && isDelimiter(text[pos])) {
      ++pos;
    }
    const std::size_t start = pos;
    while (pos < text.size() && !isDelimiter(text[pos])) {
      ++pos;
    }
    if (pos > start) {
      words.push_back(text.substr(start, pos - start));
    }
  }
  return words;
}

std::string cut(std::string_view text, std::size_t chars) {
  return std::string(text.substr(0, chars));
}

bool isOffWord(std::string_view word) {
  for (std::string_view off : {"NO", "FALSE", "OFF", "0"}) {
    if (equalsIgnoringAsciiCase(word, off)) {
      return true;
    }
  }
  return false;
}

// The value of a UserName key: the delimiter that ends the key belongs to
// it; then "=" characters are skipped and the value runs to the next "=" or
// the line end. An empty run means the line has no value.
std::optional<std::string> userNameValue(std::string_view line,
                                         std::size_t afterKey) {
  std::size_t pos = afterKey;
  if (pos < line.size() && isDelimiter(line[pos]) && line[pos] != '\n') {
    ++pos;
  }
  while (pos < line.size() && line[pos] == '=') {
    ++pos;
  }
  const std::size_t end = line.find_first_of("=\n", pos);
  std::string_view value = line.substr(
      pos, (end == std::string_view::npos ? line.size() : end) - pos);
  if (value.empty()) {
    return std::nullopt;
  }
  value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
  return std::string(value);
}

// Centres the text in the 38 columns that the bulletins print it in.
std::string centredUserName(std::string_view text) {
  const std::size_t lead =
      text.size() <= kUserNameColumn ? (kUserNameColumn - text.size()) / 2 : 0;
  return std::string(lead, ' ') + cut(text, kUserNameChars);
}

ColorAttr* colorField(std::string_view key, Settings& settings) {
  const std::pair<std::string_view, ColorAttr Settings::*> keys[] = {
      {"Border", &Settings::borderColor}, {"Heading", &Settings::headingColor},
      {"Name", &Settings::nameColor},     {"Num", &Settings::numColor},
      {"Line1", &Settings::line1Color},   {"Line2", &Settings::line2Color},
  };
  for (const auto& [name, field] : keys) {
    if (equalsIgnoringAsciiCase(key, name)) {
      return &(settings.*field);
    }
  }
  return nullptr;
}

void applyLine(std::string_view line, Settings& settings) {
  // The rest of a line after a NUL byte is not part of its text.
  line = line.substr(0, line.find('\0'));
  const auto words = splitWords(line);
  if (words.size() < 1) {
    return;
  }
  const std::string_view key = words[0];
  const auto is = [&](std::string_view name) {
    return equalsIgnoringAsciiCase(key, name);
  };
  if (is("UserName1") || is("UserName2")) {
    const std::size_t afterKey =
        static_cast<std::size_t>(key.data() + key.size() - line.data());
    if (auto value = userNameValue(line, afterKey)) {
      (is("UserName1") ? settings.userName1 : settings.userName2) =
          centredUserName(*value);
    }
    return;
  }
  // Every other key takes words, and a key line without one is ignored.
  if (words.size() < 2) {
    return;
  }
  const std::string_view value = words[1];
  if (is("OnExit")) {
    if (settings.onExit.empty()) {
      settings.onExit = cut(value, kPathChars);
    }
  } else if (is("Omit")) {
    if (settings.omitCount < kMaxOmitNames) {
      std::string name(value);
      for (std::size_t i = 2; i < words.size(); ++i) {
        name += ' ';
        name += words[i];
      }
      settings.omitList[static_cast<std::size_t>(settings.omitCount++)] =
          cut(name, kOmitNameChars);
    }
  } else if (is("Graph")) {
    if (equalsIgnoringAsciiCase(value, "On")) {
      settings.graphOn = true;
    }
  } else if (is("Weekly")) {
    settings.weeklyOn = equalsIgnoringAsciiCase(value, "On");
  } else if (is("Monthly")) {
    settings.monthlyOn = equalsIgnoringAsciiCase(value, "On");
  } else if (is("GraphOut")) {
    settings.graphOut = cut(value, kPathChars);
  } else if (is("JsonOut")) {
    settings.jsonOut = cut(value, kPathChars);
  } else if (is("GraphChar1")) {
    settings.graphChar1 = static_cast<std::uint8_t>(value[0]);
  } else if (is("GraphChar2")) {
    settings.graphChar2 = static_cast<std::uint8_t>(value[0]);
  } else if (is("GraphChar3")) {
    settings.graphChar3 = static_cast<std::uint8_t>(value[0]);
  } else if (is("callGraph")) {
    settings.callGraph = settings.callGraph && !isOffWord(value);
  } else if (is("upldGraph")) {
    settings.upldGraph = settings.upldGraph && !isOffWord(value);
  } else if (is("dnldGraph")) {
    settings.dnldGraph = settings.dnldGraph && !isOffWord(value);
  } else if (ColorAttr* field = colorField(key, settings)) {
    const std::span<const std::string_view> colorWords(
        words.begin() + 1, std::min<std::size_t>(words.size() - 1, 3));
    const ColorAttr attr = colorFromWords(colorWords);
    // A black-on-black Line1 would hide its rows, so it is never stored.
    if (!(field == &settings.line1Color && attr == 0)) {
      *field = attr;
    }
  }
}

}  // namespace

void parseConfig(InputFile& file, Settings& settings) {
  TextReader reader(file);
  std::string line;
  while (reader.readLine(line, kLineChars)) {
    applyLine(line, settings);
  }
}

Settings parseConfig(std::string_view text) {
  Settings settings;
  MemoryInput file{std::string(text)};
  parseConfig(file, settings);
  return settings;
}

std::string secondConfigPlace(const std::string& cfgPath,
                              const std::string& programPath,
                              const std::string& executableDir) {
  std::string dir;
  if (const auto cutAt = programPath.find("MUREL2.EXE");
      cutAt != std::string::npos) {
    dir = programPath.substr(0, cutAt);
  } else if (const auto slash = programPath.find_last_of("/\\");
             slash != std::string::npos) {
    dir = programPath.substr(0, slash + 1);
  } else {
    dir = executableDir;
  }
  return dir + cfgPath;
}

void readConfig(FileSystem& fs, const std::vector<DirEntry>& listing,
                std::ostream& out, const std::string& programPath,
                const std::string& executableDir, Settings& settings) {
  out << kReadingLine << settings.cfgPath << '\n';
  // Only the built-in name is matched without regard to case, in both
  // places; a name the sysop typed is used as given.
  const bool builtIn = settings.cfgPath == kDefaultConfigName;
  const std::string programDir =
      secondConfigPlace("", programPath, executableDir);
  // The program's directory is looked at only when the first place fails:
  // it may be /usr/bin, and the board's own file is the usual case.
  const auto placeOf = [&](int which) {
    if (which == 0) {
      return builtIn ? resolveFixedName(listing, kDefaultConfigName)
                     : settings.cfgPath;
    }
    return builtIn ? programDir + resolveFixedName(
                                      fs.listDirectory(programDir.empty()
                                                           ? std::string(".")
                                                           : programDir),
                                      kDefaultConfigName)
                   : programDir + settings.cfgPath;
  };
  std::vector<std::string> reasons;
  for (const int which : {0, 1}) {
    const std::string place = placeOf(which);
    std::string error;
    if (auto file = fs.openInput(place, error)) {
      parseConfig(*file, settings);
      return;
    }
    // A file that is simply not there is the usual case and needs no
    // word; one that is there but cannot be read does.
    if (fs.exists(place)) {
      reasons.push_back(error);
    }
  }
  out << kNoConfigLine;
  for (const std::string& reason : reasons) {
    out << reason << '\n';
  }
}

}  // namespace murel
