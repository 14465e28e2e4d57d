#pragma once

#include <string_view>

#include "config/settings.h"

namespace murel {

// The files a run reads and writes under fixed names. Each is found in the
// board directory whatever its case (resolveFixedName).
inline constexpr std::string_view kUserFileName = "USER.BBS";
inline constexpr std::string_view kColorBulletinName = "Murel.BBS";
inline constexpr std::string_view kPlainBulletinName = "Murel.TXT";
inline constexpr std::string_view kHistoryName = "murel.nfo";
inline constexpr std::string_view kHistoryTempName = "murel.$$T";
inline constexpr std::string_view kDefaultConfigName = "Murel.Cfg";

// Whether `name` is a node statistics file: "BBSTAT", two characters,
// ".BBS", in any case.
bool isNodeFileName(std::string_view name);

// Whether an output named in the configuration (GraphOut, JsonOut) would
// land on one of the files the run itself reads or writes under a fixed
// name, or on the configuration: it would overwrite them, or they it.
bool namesOwnFile(std::string_view name, const Settings& settings);

}  // namespace murel
