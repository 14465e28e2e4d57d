#pragma once

#include <string>
#include <string_view>

#include "bulletin/layout.h"

namespace murel {

// The colour bulletin: headerLine, then both sections, each closed by the
// section trailer. `border` is the attribute of every bar and box line.

// A data row with a list entry on each side, in attributes `name` and
// `number`; the right half has the 21-wide name and 15-wide number fields.
void colorPairRow(std::string& out, const ListEntry& left,
                  const ListEntry& right, RowColors colors, ColorAttr border);

// The left half of a row whose right half is a panel cell; it ends with the
// border attribute in force but without the middle bar.
void colorLeftCell(std::string& out, const ListEntry& entry, RowColors colors,
                   ColorAttr border);

// The right half of a panel row, from its first bar to the line end.
void colorPanelCell(std::string& out, char firstBar, ColorAttr attr,
                    std::string_view text, char lastBar, ColorAttr border);

std::string writeColorBulletin(const Settings& settings,
                               const DisplayLists& lists,
                               const TotalsList& totals,
                               const BulletinHeads& heads = kMainHeads);

}  // namespace murel
