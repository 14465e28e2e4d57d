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
// With Weekly On or Monthly On: the snapshot of the period's start, the
// counters of the last run, the bulletins of the period so far and those
// of the last finished one.
inline constexpr std::string_view kWeeklySnapshotName = "murel.wks";
inline constexpr std::string_view kMonthlySnapshotName = "murel.mos";
inline constexpr std::string_view kWeeklyLastRunName = "murel.wkl";
inline constexpr std::string_view kMonthlyLastRunName = "murel.mol";
inline constexpr std::string_view kWeekColorName = "MurelWk.BBS";
inline constexpr std::string_view kWeekPlainName = "MurelWk.TXT";
inline constexpr std::string_view kLastWeekColorName = "MurelLw.BBS";
inline constexpr std::string_view kLastWeekPlainName = "MurelLw.TXT";
inline constexpr std::string_view kMonthColorName = "MurelMo.BBS";
inline constexpr std::string_view kMonthPlainName = "MurelMo.TXT";
inline constexpr std::string_view kLastMonthColorName = "MurelLm.BBS";
inline constexpr std::string_view kLastMonthPlainName = "MurelLm.TXT";

// Whether `name` is a node statistics file: "BBSTAT", two characters,
// ".BBS", in any case.
bool isNodeFileName(std::string_view name);

// Whether an output named in the configuration (GraphOut, JsonOut) would
// land on one of the files the run itself reads or writes under a fixed
// name, or on the configuration: it would overwrite them, or they it. A
// period's files count while that period is on.
bool namesOwnFile(std::string_view name, const Settings& settings);

}  // namespace murel
