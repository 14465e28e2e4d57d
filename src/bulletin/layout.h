#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "stats/ranking.h"
#include "stats/run_totals.h"

namespace murel {

// Both bulletins as built so far. `plain` holds "\n" line ends; it becomes
// CR LF text when the file is written.
struct Bulletins {
  std::string color;
  std::string plain;
};

// Writes both sections of the colour and the plain bulletin from the lists
// and the finished totals.
Bulletins writeBulletins(const Settings& settings, const DisplayLists& lists,
                         const RunTotals& totals);

// A box line: 79 CP437 bytes, the middle one in column 40.
inline constexpr std::size_t kBoxWidth = 79;
using BoxLine = std::array<char, kBoxWidth>;

constexpr BoxLine boxLine(char left, char fill, char middle, char right) {
  BoxLine line{};
  line.fill(fill);
  line.front() = left;
  line[kBoxWidth / 2] = middle;
  line.back() = right;
  return line;
}

inline constexpr BoxLine kBoxTop = boxLine('\xD5', '\xCD', '\xCB', '\xB8');
inline constexpr BoxLine kBoxTitleRule =
    boxLine('\xC6', '\xCD', '\xCE', '\xB5');
inline constexpr BoxLine kBoxCaptionRule =
    boxLine('\xC3', '\xC4', '\xD7', '\xB4');
inline constexpr BoxLine kBoxBottom = boxLine('\xD4', '\xCD', '\xCA', '\xBE');

inline constexpr char kEdgeBar = '\xB3';
inline constexpr char kMiddleBar = '\xBA';
inline constexpr char kRuleJoint = '\xC7';  // column 40 of a panel rule
inline constexpr char kRuleEnd = '\xB4';    // column 79 of a panel rule

constexpr std::string_view boxText(const BoxLine& line) {
  return {line.data(), line.size()};
}

// The right half of a CALLS/TOTALS row beside a panel: 38 columns of text,
// or this rule between the panel's groups.
inline constexpr std::size_t kPanelWidth = 38;
inline constexpr std::array<char, kPanelWidth> kPanelRule = [] {
  std::array<char, kPanelWidth> rule{};
  rule.fill('\xC4');
  return rule;
}();
inline constexpr std::string_view kPanelRuleText{kPanelRule.data(),
                                                 kPanelRule.size()};

// The figures of the TOTALS column, row for row; row 4 stays empty because
// that row of the section holds a rule.
inline constexpr std::size_t kTotalsRows = 8;
using TotalsList = std::array<ListEntry, kTotalsRows>;
TotalsList computeTotals(const RunTotals& totals);

struct RowColors {
  ColorAttr name;
  ColorAttr number;
};
// The colours of data row `row` (0-15) of either colour section.
RowColors rowColors(std::size_t row, const Settings& settings);

// What the right half of a CALLS/TOTALS data row holds.
enum class RightHalf { totalsEntry, panelRule, panelText };
struct CallsRightHalf {
  RightHalf kind = RightHalf::totalsEntry;
  std::string_view text;  // panelText only
  ColorAttr color = 0;    // panelText only; a rule is in the border colour
};
CallsRightHalf callsRightHalf(std::size_t row, const Settings& settings);

// A user name as callers may see it: control bytes become "?", and a NUL
// ends the name as it ends the record's field.
std::string displayName(std::string_view name);

// A list or totals value right-aligned in `width`; 0 prints as blanks.
std::string numberField(std::uint32_t value, std::size_t width);

// The colour code stream shared by the colour bulletin and the colour graphs.
std::string attributeCommand(ColorAttr attr);
std::string headerLine(std::string_view onExit);
std::string footerLine(std::string_view text);
inline constexpr std::string_view kSectionTrailer =
    "\x16\x01\x0f"  // attribute command, white on black
    "\x04\x0c";

// The titles and captions of the two sections.
struct SectionHeads {
  std::string_view leftTitle;
  std::string_view rightTitle;
  std::string_view leftCaption;
  std::string_view leftUnit;
  std::string_view rightCaption;
  std::string_view rightUnit;
};
inline constexpr SectionHeads kUploadsHeads{
    ">> UPLOADS <<", ">> DOWNLOADS <<", "Name", "Kb", "Name", "Kb"};
inline constexpr SectionHeads kCallsHeads{
    ">> CALLS <<", ">> TOTALS <<", "Name", "Times", "", "Kb"};

// The heads of a whole bulletin: the period bulletins name their period in
// every title and are otherwise laid out like Murel.BBS and Murel.TXT.
struct BulletinHeads {
  SectionHeads uploads;
  SectionHeads calls;
};
inline constexpr BulletinHeads kMainHeads{kUploadsHeads, kCallsHeads};
inline constexpr BulletinHeads kWeekHeads{
    {">> UPLOADS THIS WEEK <<", ">> DOWNLOADS THIS WEEK <<", "Name", "Kb",
     "Name", "Kb"},
    {">> CALLS THIS WEEK <<", ">> TOTALS THIS WEEK <<", "Name", "Times", "",
     "Kb"}};
inline constexpr BulletinHeads kMonthHeads{
    {">> UPLOADS THIS MONTH <<", ">> DOWNLOADS THIS MONTH <<", "Name", "Kb",
     "Name", "Kb"},
    {">> CALLS THIS MONTH <<", ">> TOTALS THIS MONTH <<", "Name", "Times", "",
     "Kb"}};

// writeBulletins() under other section heads.
Bulletins writeBulletins(const Settings& settings, const DisplayLists& lists,
                         const RunTotals& totals, const BulletinHeads& heads);

}  // namespace murel
