#pragma once

#include <string>
#include <string_view>

#include "view/screen.h"

namespace murel {

// What the page says about the picture besides showing it.
struct HtmlInfo {
  std::string title;  // CP437 bytes, like the file's text
  std::string date;   // CCYYMMDD, or empty when unknown
};

// The picture as one standalone HTML page (nothing fetched from elsewhere,
// no script): a small header with the title and the date, then each page
// as an inline SVG drawing of the screen in the PC's 16 colours. The
// drawing scales to the window's width (up to 10 CSS pixels a column), so
// a phone shows a whole 80-column row; text is laid into its cells by the
// browser whatever monospace font it has, and the block and box-drawing
// characters are drawn as shapes, so rows and lines join without gaps.
// Blinking honours prefers-reduced-motion.
std::string writeHtml(const Picture& picture, const HtmlInfo& info);

// "#RRGGBB" of PC colour number `color` (0-15), the VGA text palette.
std::string_view pcColorHex(int color);

// The geometry of a cell in the drawing's own units; the text baseline is
// kBaseline units below a row's top, in a font 17 units high.
inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 20;
inline constexpr int kBaseline = 15;
// CSS pixels per unit at the widest.
inline constexpr double kMaxScale = 1.25;

// Whether `ch` is drawn as shapes (shades, box lines, blocks) rather than
// set as text.
bool isDrawnGlyph(std::uint8_t ch);
// Whether a run of `ch` is the same shape stretched, so that one element
// draws it all.
bool isStretchableGlyph(std::uint8_t ch);

}  // namespace murel
