#pragma once

#include <string>
#include <string_view>

#include "bulletin/layout.h"

namespace murel {

// The plain bulletin: both sections without colour codes, "\n" line ends,
// one empty line after the first section and two after the second.
std::string writePlainBulletin(const Settings& settings,
                               const DisplayLists& lists,
                               const TotalsList& totals,
                               const BulletinHeads& heads = kMainHeads);

}  // namespace murel
