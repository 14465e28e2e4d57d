#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "view/screen.h"

namespace murel {

// The pages as one standalone HTML page (nothing fetched from elsewhere):
// each page an 80-column block of text in the PC's 16 colours, the CP437
// glyphs as Unicode; `title` names it, its bytes read as CP437 as well.
std::string writeHtml(const std::vector<Page>& pages, std::string_view title);

// "#RRGGBB" of PC colour number `color` (0-15), the VGA text palette.
std::string_view pcColorHex(int color);

}  // namespace murel
