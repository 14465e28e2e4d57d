/*
 * Holds the pieces of layout that the colour and plain bulletin writers share, and the entry point
 * that runs both writers. writeBulletins derives the TOTALS column once with computeTotals and
 * hands the same list to each writer, so both files print the same figures. For each data row,
 * rowColors picks the colour writer's attributes, and callsRightHalf decides whether the right
 * half of the CALLS section shows a totals entry, a panel rule or panel text. displayName and
 * numberField format the cells, and attributeCommand, headerLine and footerLine emit the colour
 * code stream.
 */
#include "bulletin/layout.h"

#include <algorithm>

#include "bulletin/color_bulletin.h"
#include "bulletin/plain_bulletin.h"
#include "config/version.h"
#include "platform/format.h"

namespace murel {

namespace {

constexpr std::string_view kStatsCreatedFor = "          Stats created for:";
constexpr std::string_view kVersionLineStart = "           by Murel/2 ";
// "           by Murel/2 " followed by the version.
std::string_view versionLine() {
  // The line is built once, on the first call, and kept in static storage because callsRightHalf
  // hands out a string_view of it that must outlive the call.
  static const std::string line =
      std::string(kVersionLineStart) + std::string(kVersion);
  return line;
}
constexpr std::string_view kFreeProgramBy = "          a FREE program by";
constexpr std::string_view kAuthorCredit =
    " the Murel/2 team, free for any BBS";

}  // namespace

// Uses the main heads; the overload below does the work.
Bulletins writeBulletins(const Settings& settings, const DisplayLists& lists,
                         const RunTotals& totals) {
  return writeBulletins(settings, lists, totals, kMainHeads);
}

Bulletins writeBulletins(const Settings& settings, const DisplayLists& lists,
                         const RunTotals& totals, const BulletinHeads& heads) {
  const TotalsList totalsList = computeTotals(totals);
  return {writeColorBulletin(settings, lists, totalsList, heads),
          writePlainBulletin(settings, lists, totalsList, heads)};
}

TotalsList computeTotals(const RunTotals& totals) {
  // The node scan raises both divisors to 1 before a run gets here; the
  // floor only keeps a caller that skipped it from dividing by zero.
  const std::uint32_t calls = std::max(totals.calls, std::uint32_t{1});
  const std::uint32_t users = std::max(totals.userCount, std::uint32_t{1});
  // The entries line up with the totalsEntry rows that callsRightHalf returns (0-3 and 5-7), so
  // indexing by section row stays inside the eight entries. The quotients truncate, so 2999 Kb
  // over 3 calls gives 999.
  return {{
      {"Uploads", totals.uploadKb},
      {"Average Upload/Call", totals.uploadKb / calls},
      {"Downloads", totals.downloadKb},
      {"Average Download/Call", totals.downloadKb / calls},
      {"", 0},
      {"Times Called", totals.calls},
      {"Number of Users", totals.userCount},
      {"Average Calls/User", totals.calls / users},
  }};
}

RowColors rowColors(std::size_t row, const Settings& settings) {
  if (row < 4) {
    return {settings.nameColor, settings.numColor};
  }
  // Row 4 takes line2Color, row 5 line1Color, and the two alternate this way through row 15.
  const ColorAttr line =
      row % 2 == 1 ? settings.line1Color : settings.line2Color;
  return {line, line};
}

CallsRightHalf callsRightHalf(std::size_t row, const Settings& settings) {
  // Rows 0-3 and 5-7 fall to the default and show totals; rows 4, 8 and 12 are rules, and the
  // texts fill the rows between them.
  switch (row) {
    case 4:
    case 8:
    case 12:
      return {RightHalf::panelRule, {}, 0};
    case 9:
      return {RightHalf::panelText, kStatsCreatedFor, settings.nameColor};
    case 10:
      return {RightHalf::panelText, settings.userName1, settings.numColor};
    case 11:
      return {RightHalf::panelText, settings.userName2, settings.numColor};
    case 13:
      return {RightHalf::panelText, versionLine(), settings.nameColor};
    case 14:
      return {RightHalf::panelText, kFreeProgramBy, settings.nameColor};
    case 15:
      return {RightHalf::panelText, kAuthorCredit, settings.nameColor};
    default:
      return {RightHalf::totalsEntry, {}, 0};
  }
}

std::string displayName(std::string_view name) {
  // When there is no NUL, find returns npos and substr keeps the whole name.
  std::string shown(name.substr(0, name.find('\0')));
  for (char& c : shown) {
    // The cast keeps CP437 bytes 0x80-0xFF from reading as negative where char is signed, which
    // would wrongly fail the control-byte test.
    const auto byte = static_cast<unsigned char>(c);
    // A caller's name reaches every other caller's terminal, where an
    // AVATAR or ANSI control byte could clear the screen or remap keys.
    if (byte < 0x20 || byte == 0x7F) {
      c = '?';
    }
  }
  return shown;
}

std::string numberField(std::uint32_t value, std::size_t width) {
  // An empty string pads to all blanks, so a value of 0 leaves the field blank.
  return padLeft(value == 0 ? std::string() : formatUnsigned(value), width);
}

std::string attributeCommand(ColorAttr attr) {
  std::string command = "\x16\x01";  // AVATAR/0 ^V^A: set the attribute
  // The attribute byte follows the two prefix bytes, so every command is three bytes long.
  command += static_cast<char>(attr);
  return command;
}

std::string headerLine(std::string_view onExit) {
  // The literal is split so that the F is not read as part of the \x0f hex escape.
  std::string line =
      "\x0f"
      "F";
  line += onExit;
  line += " \x0c\x0b";
  return line;
}

std::string footerLine(std::string_view text) {
  // Split for the same reason as in headerLine: the S must not join the hex escape.
  std::string line =
      "\x0f"
      "S";
  line += text;
  line += '\n';
  return line;
}

}  // namespace murel
