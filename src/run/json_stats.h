#pragma once

#include <string>

#include "bulletin/layout.h"
#include "config/settings.h"
#include "history/history_file.h"
#include "stats/ranking.h"

namespace murel {

// The run's statistics as one JSON document (UTF-8, LF line ends) for web
// dashboards: the day they belong to (`runDate`, YYYYMMDD), the three
// top-16 lists, the TOTALS panel and, when `dailyRows` is given, the 14
// days of the graphs. Names are shown as in the bulletins and converted
// from CP437.
std::string jsonStats(const std::string& runDate, const DisplayLists& lists,
                      const TotalsList& totals, const Settings& settings,
                      const DailyRows* dailyRows);

}  // namespace murel
