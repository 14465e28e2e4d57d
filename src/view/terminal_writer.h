#pragma once

#include <string>
#include <vector>

#include "view/screen.h"

namespace murel {

// The pages for a modern terminal: UTF-8 text with the 16 ANSI colours
// (90-97 for the bright foregrounds, blink for bit 7), "\n" line ends, the
// colours reset at the end of every line and an empty line between pages.
std::string writeTerminal(const std::vector<Page>& pages);

}  // namespace murel
