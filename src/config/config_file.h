#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "platform/file_system.h"

namespace murel {

// Changes `settings` by every line of a configuration text, read in text
// mode (CR dropped, 0x1A ends it) in pieces of at most 80 characters.
void parseConfig(InputFile& file, Settings& settings);
Settings parseConfig(std::string_view text);

// Where to look for the configuration file when `cfgPath` does not open:
// the program's path cut before "MUREL2.EXE", else its directory part (up
// to the last "/" or "\", on every system), else `executableDir`; then
// `cfgPath`.
std::string secondConfigPlace(const std::string& cfgPath,
                              const std::string& programPath,
                              const std::string& executableDir);

// Prints "Reading <cfgPath>", reads the configuration file from `cfgPath`
// or from the program's directory into `settings`, or prints
// "Using default colors." and leaves the defaults when neither opens.
void readConfig(FileSystem& fs, const std::vector<DirEntry>& listing,
                std::ostream& out, const std::string& programPath,
                const std::string& executableDir, Settings& settings);

}  // namespace murel
