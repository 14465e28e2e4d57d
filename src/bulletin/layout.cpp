#include "bulletin/layout.h"

namespace murel {

Bulletins writeBulletins(const Settings&, const DisplayLists&,
                         const RunTotals&) {
  return {};
}

}  // namespace murel
