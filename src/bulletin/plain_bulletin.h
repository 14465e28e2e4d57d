#pragma once

#include <string>
#include <string_view>

#include "bulletin/layout.h"

namespace murel {

// The plain bulletin: both sections without colour codes, "\n" line ends,
// one empty line after the first section and two after the second.

// A data row with a list entry on each side; both halves have the 29-wide
// name and 7-wide number fields.
void plainPairRow(std::string& out, const ListEntry& left,
                  const ListEntry& right);

// The left half of a row whose right half is a panel cell, up to the blank
// before the middle bar.
void plainLeftCell(std::string& out, const ListEntry& entry);

// The right half of a panel row, from its first bar to the line end.
void plainPanelCell(std::string& out, char firstBar, std::string_view text,
                    char lastBar);

std::string writePlainBulletin(const Settings& settings,
                               const DisplayLists& lists,
                               const TotalsList& totals,
                               const BulletinHeads& heads = kMainHeads);

}  // namespace murel
