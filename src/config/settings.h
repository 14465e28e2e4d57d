#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace murel {

// A PC text attribute: foreground in bits 0-3, background in bits 4-6,
// blink in bit 7.
using ColorAttr = std::uint8_t;

inline constexpr int kMaxOmitNames = 6;
inline constexpr std::size_t kPathChars = 67;      // onExit, graphOut, jsonOut
inline constexpr std::size_t kOmitNameChars = 35;  // one omitList entry

// What steers a run, with the built-in defaults that hold when the
// configuration file does not say otherwise.
struct Settings {
  ColorAttr borderColor = 0x1E;    // yellow on blue
  ColorAttr headingColor = 0x2B;   // lightcyan on green
  ColorAttr line1Color = 0x1B;     // lightcyan on blue
  ColorAttr line2Color = 0x1A;     // lightgreen on blue
  std::uint8_t graphChar1 = 0xDC;  // CP437 lower half block
  std::uint8_t graphChar2 = 0xDC;
  std::uint8_t graphChar3 = 0xDC;
  bool callGraph = true;
  bool dnldGraph = true;
  bool upldGraph = true;
  ColorAttr nameColor = 0x4F;     // white on red
  ColorAttr numColor = 0x4E;      // yellow on red
  ColorAttr captionColor = 0x17;  // gray on blue; no key sets it
  std::string onExit;
  std::string graphOut;
  std::string jsonOut;  // the statistics as JSON; empty: none
  std::string cfgPath = "Murel.Cfg";
  std::string userName1 = std::string(36, ' ');
  std::string userName2 = std::string(36, ' ');
  std::array<std::string, kMaxOmitNames> omitList{};
  int omitCount = 0;
  bool graphOn = false;
  bool weeklyOn = false;   // this week's and last week's bulletins
  bool monthlyOn = false;  // this month's and last month's bulletins
};

}  // namespace murel
