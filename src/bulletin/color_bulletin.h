#pragma once

#include <string>
#include <string_view>

#include "bulletin/layout.h"

namespace murel {

// The colour bulletin: headerLine, then both sections, each closed by the
// section trailer.
std::string writeColorBulletin(const Settings& settings,
                               const DisplayLists& lists,
                               const TotalsList& totals,
                               const BulletinHeads& heads = kMainHeads);

}  // namespace murel
