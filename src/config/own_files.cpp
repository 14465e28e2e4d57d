/*
 * Decides whether a configured output name collides with a file the program uses, comparing
 * without regard to ASCII case. It checks the fixed names and the configuration path first. Then
 * it checks the week and month names, each counting only while Weekly or Monthly is on, and last
 * the node files.
 */
#include "config/own_files.h"

#include "platform/ascii.h"

namespace murel {

bool isNodeFileName(std::string_view name) {
  constexpr std::string_view kPrefix = "BBSTAT";
  constexpr std::string_view kSuffix = ".BBS";
  // 6 + 2 + 4 = 12 characters, so "bbstat01.bbs" matches and "BBSTAT1.BBS" does not.
  return name.size() == kPrefix.size() + 2 + kSuffix.size() &&
         equalsIgnoringAsciiCase(name.substr(0, kPrefix.size()), kPrefix) &&
         equalsIgnoringAsciiCase(name.substr(name.size() - kSuffix.size()),
                                 kSuffix);
}

bool namesOwnFile(std::string_view name, const Settings& settings) {
  const std::string_view ownFiles[] = {kColorBulletinName, kPlainBulletinName,
                                       kUserFileName,      kHistoryName,
                                       kHistoryTempName,   settings.cfgPath};
  for (const std::string_view own : ownFiles) {
    if (equalsIgnoringAsciiCase(name, own)) {
      return true;
    }
  }
  const std::string_view weekFiles[] = {
      kWeeklySnapshotName, kWeeklyLastRunName, kWeekColorName,
      kWeekPlainName,      kLastWeekColorName, kLastWeekPlainName};
  const std::string_view monthFiles[] = {
      kMonthlySnapshotName, kMonthlyLastRunName, kMonthColorName,
      kMonthPlainName,      kLastMonthColorName, kLastMonthPlainName};
  // weekFiles and monthFiles have the same length, so one index walks both arrays.
  for (std::size_t i = 0; i < std::size(weekFiles); ++i) {
    if ((settings.weeklyOn && equalsIgnoringAsciiCase(name, weekFiles[i])) ||
        (settings.monthlyOn && equalsIgnoringAsciiCase(name, monthFiles[i]))) {
      return true;
    }
  }
  return isNodeFileName(name);
}

}  // namespace murel
