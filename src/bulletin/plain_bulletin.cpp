#include "bulletin/plain_bulletin.h"

#include "platform/format.h"

namespace murel {

namespace {

constexpr std::size_t kNameWidth = 29;
constexpr std::size_t kNumberWidth = 7;

void boxLineRow(std::string& out, const BoxLine& line) {
  out += boxText(line);
  out += '\n';
}

void half(std::string& out, std::string_view text, std::string_view number) {
  out += ' ';
  out += padRight(text, kNameWidth);
  out += padLeft(number, kNumberWidth);
  out += ' ';
}

void headRow(std::string& out, std::string_view leftText,
             std::string_view leftUnit, std::string_view rightText,
             std::string_view rightUnit) {
  out += kEdgeBar;
  half(out, leftText, leftUnit);
  out += kMiddleBar;
  half(out, rightText, rightUnit);
  out += kEdgeBar;
  out += '\n';
}

void sectionTop(std::string& out, const SectionHeads& heads) {
  boxLineRow(out, kBoxTop);
  headRow(out, heads.leftTitle, "", heads.rightTitle, "");
  boxLineRow(out, kBoxTitleRule);
  headRow(out, heads.leftCaption, heads.leftUnit, heads.rightCaption,
          heads.rightUnit);
  boxLineRow(out, kBoxCaptionRule);
}

// The left half of a row whose right half is a panel cell, up to the blank
// before the middle bar.
void plainLeftCell(std::string& out, const ListEntry& entry) {
  out += kEdgeBar;
  half(out, displayName(entry.name), numberField(entry.value, kNumberWidth));
}

// The right half of a panel row, from its first bar to the line end.
void plainPanelCell(std::string& out, char firstBar, std::string_view text,
                    char lastBar) {
  out += firstBar;
  out += padRight(text, kPanelWidth);
  out += lastBar;
  out += '\n';
}

// A data row with a list entry on each side; both halves have the 29-wide
// name and 7-wide number fields.
void plainPairRow(std::string& out, const ListEntry& left,
                  const ListEntry& right) {
  plainLeftCell(out, left);
  out += kMiddleBar;
  half(out, displayName(right.name), numberField(right.value, kNumberWidth));
  out += kEdgeBar;
  out += '\n';
}

}  // namespace

std::string writePlainBulletin(const Settings& settings,
                               const DisplayLists& lists,
                               const TotalsList& totals,
                               const BulletinHeads& heads) {
  std::string out;

  sectionTop(out, heads.uploads);
  for (std::size_t row = 0; row < kListRows; ++row) {
    plainPairRow(out, lists.uploads[row], lists.downloads[row]);
  }
  boxLineRow(out, kBoxBottom);
  out += '\n';

  sectionTop(out, heads.calls);
  for (std::size_t row = 0; row < kListRows; ++row) {
    const CallsRightHalf right = callsRightHalf(row, settings);
    switch (right.kind) {
      case RightHalf::totalsEntry:
        plainPairRow(out, lists.calls[row], totals[row]);
        break;
      case RightHalf::panelRule:
        plainLeftCell(out, lists.calls[row]);
        plainPanelCell(out, kRuleJoint, kPanelRuleText, kRuleEnd);
        break;
      case RightHalf::panelText:
        plainLeftCell(out, lists.calls[row]);
        plainPanelCell(out, kMiddleBar, right.text, kEdgeBar);
        break;
    }
  }
  boxLineRow(out, kBoxBottom);
  out += "\n\n";
  return out;
}

}  // namespace murel
