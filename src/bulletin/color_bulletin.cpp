#include "bulletin/color_bulletin.h"

#include "platform/format.h"

namespace murel {

namespace {

constexpr std::size_t kNameWidth = 29;
constexpr std::size_t kNumberWidth = 7;
constexpr std::size_t kRightNameWidth = 21;
constexpr std::size_t kRightNumberWidth = 15;

void boxLineRow(std::string& out, const BoxLine& line, ColorAttr border) {
  out += attributeCommand(border);
  out += boxText(line);
  out += '\n';
}

// A title or caption row: both halves in one attribute, with the second
// text of each half right-aligned in its number field.
void headRow(std::string& out, std::string_view leftText,
             std::string_view leftUnit, std::string_view rightText,
             std::string_view rightUnit, ColorAttr attr, ColorAttr border) {
  out += attributeCommand(border);
  out += kEdgeBar;
  out += attributeCommand(attr);
  out += ' ';
  out += padRight(leftText, kNameWidth);
  out += padLeft(leftUnit, kNumberWidth);
  out += ' ';
  out += attributeCommand(border);
  out += kMiddleBar;
  out += attributeCommand(attr);
  out += ' ';
  out += padRight(rightText, kNameWidth);
  out += padLeft(rightUnit, kNumberWidth);
  out += ' ';
  out += attributeCommand(border);
  out += kEdgeBar;
  out += '\n';
}

void sectionTop(std::string& out, const SectionHeads& heads,
                const Settings& settings) {
  const ColorAttr border = settings.borderColor;
  boxLineRow(out, kBoxTop, border);
  headRow(out, heads.leftTitle, "", heads.rightTitle, "", settings.headingColor,
          border);
  boxLineRow(out, kBoxTitleRule, border);
  headRow(out, heads.leftCaption, heads.leftUnit, heads.rightCaption,
          heads.rightUnit, settings.captionColor, border);
  boxLineRow(out, kBoxCaptionRule, border);
}

void sectionBottom(std::string& out, ColorAttr border) {
  boxLineRow(out, kBoxBottom, border);
  out += kSectionTrailer;
}

// A list entry's name and number fields of the given widths, each in its
// attribute, ending with the border attribute in force.
void colorEntryFields(std::string& out, const ListEntry& entry,
                      RowColors colors, ColorAttr border, std::size_t nameWidth,
                      std::size_t numberWidth) {
  out += attributeCommand(colors.name);
  out += ' ';
  out += padRight(displayName(entry.name), nameWidth);
  out += attributeCommand(colors.number);
  out += numberField(entry.value, numberWidth);
  out += ' ';
  out += attributeCommand(border);
}

// The left half of a row whose right half is a panel cell; it ends with the
// border attribute in force but without the middle bar.
void colorLeftCell(std::string& out, const ListEntry& entry, RowColors colors,
                   ColorAttr border) {
  out += attributeCommand(border);
  out += kEdgeBar;
  colorEntryFields(out, entry, colors, border, kNameWidth, kNumberWidth);
}

// The right half of a panel row, from its first bar to the line end.
void colorPanelCell(std::string& out, char firstBar, ColorAttr attr,
                    std::string_view text, char lastBar, ColorAttr border) {
  out += firstBar;
  out += attributeCommand(attr);
  out += padRight(text, kPanelWidth);
  out += attributeCommand(border);
  out += lastBar;
  out += '\n';
}

// A data row with a list entry on each side, in attributes `name` and
// `number`; the right half has the 21-wide name and 15-wide number fields.
// `border` is the attribute of every bar and box line.
void colorPairRow(std::string& out, const ListEntry& left,
                  const ListEntry& right, RowColors colors, ColorAttr border) {
  colorLeftCell(out, left, colors, border);
  out += kMiddleBar;
  colorEntryFields(out, right, colors, border, kRightNameWidth,
                   kRightNumberWidth);
  out += kEdgeBar;
  out += '\n';
}

}  // namespace

std::string writeColorBulletin(const Settings& settings,
                               const DisplayLists& lists,
                               const TotalsList& totals,
                               const BulletinHeads& heads) {
  const ColorAttr border = settings.borderColor;
  std::string out = headerLine(settings.onExit);

  sectionTop(out, heads.uploads, settings);
  for (std::size_t row = 0; row < kListRows; ++row) {
    colorPairRow(out, lists.uploads[row], lists.downloads[row],
                 rowColors(row, settings), border);
  }
  sectionBottom(out, border);

  sectionTop(out, heads.calls, settings);
  for (std::size_t row = 0; row < kListRows; ++row) {
    const RowColors colors = rowColors(row, settings);
    const CallsRightHalf right = callsRightHalf(row, settings);
    switch (right.kind) {
      case RightHalf::totalsEntry:
        colorPairRow(out, lists.calls[row], totals[row], colors, border);
        break;
      case RightHalf::panelRule:
        colorLeftCell(out, lists.calls[row], colors, border);
        colorPanelCell(out, kRuleJoint, border, kPanelRuleText, kRuleEnd,
                       border);
        break;
      case RightHalf::panelText:
        colorLeftCell(out, lists.calls[row], colors, border);
        colorPanelCell(out, kMiddleBar, right.color, right.text, kEdgeBar,
                       border);
        break;
    }
  }
  sectionBottom(out, border);
  return out;
}

}  // namespace murel
