#include "stats/user_file.h"

namespace murel {

UserScan scanUserFile(InputFile&, const Settings&) {
  UserScan scan;
  scan.userCount = 1;
  return scan;
}

}  // namespace murel
