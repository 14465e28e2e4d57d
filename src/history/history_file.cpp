#include "history/history_file.h"

namespace murel {

bool updateHistory(FileSystem&, std::ostream&, const Date&, const std::string&,
                   const RunTotals&, DailyRows&) {
  return false;
}

}  // namespace murel
