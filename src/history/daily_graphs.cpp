#include "history/daily_graphs.h"

namespace murel {

bool writeGraphs(FileSystem&, std::ostream& out, const Settings&,
                 const DailyRows&, Bulletins&) {
  out << "Writing Graph portion\n";
  return true;
}

}  // namespace murel
