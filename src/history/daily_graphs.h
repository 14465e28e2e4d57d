#pragma once

#include <ostream>
#include <string>

#include "bulletin/layout.h"
#include "config/settings.h"
#include "history/history_file.h"
#include "platform/file_system.h"

namespace murel {

// Draws the daily graphs: in colour into the GraphOut file or
// `bulletins.color`, in plain text at the end of `bulletins.plain`. False
// only when a GraphOut file was created but could not be written; the
// message naming it is printed.
bool writeGraphs(FileSystem& fs, std::ostream& out, const Settings& settings,
                 const DailyRows& dailyRows, Bulletins& bulletins);

}  // namespace murel
