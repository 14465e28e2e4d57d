/*
 * Draws the Calls, Uploads and Downloads bar graphs, in that order, from the daily rows. kGraphs
 * drives drawGraph through member pointers, so each entry picks its own switch, counter and bar
 * character. writeGraphs sends the colour form either into a GraphOut buffer that is committed
 * once at the end, or onto the colour bulletin. The plain form, which has the same characters
 * without attribute commands, always goes at the end of the plain bulletin.
 */
#include "history/daily_graphs.h"

#include <cstdint>
#include <memory>
#include <string_view>

#include "bulletin/layout.h"
#include "config/own_files.h"
#include "platform/ascii.h"
#include "platform/format.h"

namespace murel {

namespace {

constexpr std::string_view kWritingGraphs = "Writing Graph portion\n";

// Every coloured line ends back on white on black.
constexpr std::string_view kAttrReset = "\x16\x01\x0f";

constexpr std::size_t kBarColumns = 70;

// Nine ticks every seven columns. The bottom rule keeps the top rule's
// downward tees (0xC2), as the graph files have always shown them.
std::string rule(char left, char right) {
  // The rule is 1 + 9 × 7 + 7 + 1 = 72 characters: the two corners around 70 columns, the width of
  // a bar.
  std::string line(1, left);
  for (int tick = 0; tick < 9; ++tick) {
    line.append(6, '\xc4');
    line += '\xc2';
  }
  line.append(7, '\xc4');
  line += right;
  return line;
}

enum class ScaleUnit { times, kilobytes };

struct GraphKind {
  bool Settings::*enabled;
  std::uint32_t GraphRow::*counter;
  std::uint8_t Settings::*barChar;
  std::uint32_t minimumMax;  // the scale of a graph with nothing to show
  ScaleUnit unit;
  std::string_view heading;
  std::string_view colorTrailer;
};

const GraphKind kGraphs[] = {
    {&Settings::callGraph, &GraphRow::calls, &Settings::graphChar1, 10,
     ScaleUnit::times, "         Calls          ", "\x16\x01\x0f\n\n\x04\x0c"},
    {&Settings::upldGraph, &GraphRow::uploadKb, &Settings::graphChar2, 100,
     ScaleUnit::kilobytes, "        Uploads         ",
     "\x16\x01\x0f\n\n\x04\x0c"},
    // The last graph closes with its own control bytes, 0x01 0x0C.
    {&Settings::dnldGraph, &GraphRow::downloadKb, &Settings::graphChar3, 1000,
     ScaleUnit::kilobytes, "       Downloads        ",
     "\x16\x01\x0f\n\n\x16\x01\x0f\x01\x0c"},
};

// The scale row after its caption: nine tick values and the total, then
// a blank and the line end.
struct ScaleRow {
  std::string caption;
  std::string numbers;
};

// Tick k sits at column 7k, so its value is max × 7k / 70, a tenth of max per tick. Above 100000
// Kb the values are shown in K with one decimal. The K total uses integer division, so 100001
// gives 97 and prints "97.0", while the ninth tick, 90000.9 / 1024, shows 87.9.
ScaleRow scaleRow(ScaleUnit unit, std::uint32_t max) {
  const double step = static_cast<double>(max) * (1.0 / 70.0);
  const bool inK = unit == ScaleUnit::kilobytes && max > 100000;
  ScaleRow row;
  row.caption = unit == ScaleUnit::times ? " Times "
                : inK                    ? "  K    "
                                         : "  Kb   ";
  for (int k = 1; k <= 9; ++k) {
    const double value = step * static_cast<double>(7 * k);
    row.numbers += padLeft(
        inK ? formatFixed(value * (1.0 / 1024.0), 1) : formatFixed(value, 0),
        7);
  }
  std::string total;
  if (unit == ScaleUnit::times) {
    total = formatUnsigned(max);
  } else if (inK) {
    total = formatFixed(static_cast<double>(max / 1024), 1);
  } else {
    total = formatFixed(static_cast<double>(max), 0);
  }
  // Each tick is 7 wide and the total 8, after the 7-character caption.
  row.numbers += padLeft(total, 8) + " \n";
  return row;
}

void drawGraph(const GraphKind& kind, const Settings& settings,
               const DailyRows& rows, std::string& colorOut,
               std::string& plainOut) {
  std::uint32_t max = 0;
  for (const GraphRow& row : rows) {
    if (row.*kind.counter > max) {
      max = row.*kind.counter;
    }
  }
  // An all-zero graph takes minimumMax. That keeps the division below away from zero and gives an
  // empty graph a fixed scale.
  if (max == 0) {
    max = kind.minimumMax;
  }
  const std::string border = attributeCommand(settings.borderColor);
  const std::string topRule = rule('\xda', '\xbf');
  const std::string bottomRule = rule('\xc0', '\xd9');

  colorOut += "\t\t" + border + "\xc4\xcd\xfe Daily Statistics \xfe\xcd\xc4" +
              std::string(kAttrReset) + "\n\n";
  colorOut += "\t\t" + attributeCommand(settings.headingColor) +
              std::string(kind.heading) + std::string(kAttrReset) + "\n\n";
  colorOut += "       " + border + topRule + std::string(kAttrReset) + "\n";
  plainOut += "\t\t\xc4\xcd\xfe Daily Statistics \xfe\xcd\xc4\n\n";
  plainOut += "\t\t" + std::string(kind.heading) + "\n\n";
  plainOut += "       " + topRule + "\n";

  for (std::size_t r = 0; r < rows.size(); ++r) {
    // 64 bits: counter times 70 needs up to 39.
    const std::uint64_t length =
        static_cast<std::uint64_t>(rows[r].*kind.counter) * kBarColumns / max;
    // The quotient is floored, so the largest day gets all 70 columns and 3 of 14 gets 3 × 70 / 14
    // = 15. padRight fills the rest with spaces so the right border lines up.
    const std::string bar =
        padRight(std::string(static_cast<std::size_t>(length),
                             static_cast<char>(settings.*kind.barChar)),
                 kBarColumns);
    const std::string label = padRight(rows[r].label, 7);
    // Rows alternate colours: even indexes use line2Color and odd ones line1Color.
    const std::string rowColor = attributeCommand(
        r % 2 == 0 ? settings.line2Color : settings.line1Color);
    colorOut += rowColor + label + border + "\xb4" + rowColor + bar + border +
                "\xb3" + std::string(kAttrReset) + "\n";
    plainOut += label + "\xb4" + bar + "\xb3\n";
  }

  colorOut += "       " + border + bottomRule + std::string(kAttrReset) + "\n";
  plainOut += "       " + bottomRule + "\n";

  const ScaleRow scale = scaleRow(kind.unit, max);
  // The caption is drawn in numColor and the numbers in nameColor; colorTrailer then closes this
  // graph.
  colorOut += attributeCommand(settings.numColor) + scale.caption +
              attributeCommand(settings.nameColor) + scale.numbers;
  colorOut += kind.colorTrailer;
  plainOut += scale.caption + scale.numbers + "\n\n";
}

}  // namespace

// A GraphOut name that is one of the run's own files is refused without being created. In that
// case `error` stays empty and only the "Unable to open" line is printed. Either way the function
// returns before drawing, so no output gets any graph.
bool writeGraphs(FileSystem& fs, std::ostream& out, const Settings& settings,
                 const DailyRows& dailyRows, Bulletins& bulletins) {
  out << kWritingGraphs;
  std::unique_ptr<OutputFile> graphFile;
  std::string graphBytes;
  if (!settings.graphOut.empty()) {
    std::string error;
    if (!namesOwnFile(settings.graphOut, settings)) {
      graphFile = fs.createOutput(settings.graphOut, error);
    }
    if (!graphFile) {
      out << "\tUnable to open " << settings.graphOut
          << " (GraphOut), no graph written.\n";
      if (!error.empty()) {
        out << '\t' << error << '\n';
      }
      return true;
    }
    bulletins.color += footerLine(settings.graphOut);
    // The graph file opens like the colour bulletin itself.
    graphBytes = headerLine(settings.onExit);
  }
  // colorOut aliases one of the two strings, so drawGraph appends to whichever was chosen.
  std::string& colorOut = graphFile ? graphBytes : bulletins.color;
  for (const GraphKind& kind : kGraphs) {
    if (settings.*kind.enabled) {
      drawGraph(kind, settings, dailyRows, colorOut, bulletins.plain);
    }
  }
  // The file gets all its bytes in a single commit. When that fails, the run reports failure.
  if (graphFile) {
    std::string error;
    if (!graphFile->commit(graphBytes, error)) {
      out << "\tCouldn't write " << settings.graphOut
          << " (GraphOut): " << error << "\n\tThe previous "
          << settings.graphOut << " is left in place.\n";
      return false;
    }
  }
  return true;
}

}  // namespace murel
