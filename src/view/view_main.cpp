/*
 * Runs the viewer command. It parses the arguments, reads the whole input with a 16 MiB cap, plays
 * it as AVATAR/0 text onto a screen and reports the reader's warnings on standard error without
 * failing. It then converts the pages to terminal, ANSI or HTML output and writes the result to
 * standard output or commits it to the -o file. Argument errors return kViewUsageError with the
 * usage text, and I/O failures return kViewFileError.
 */
#include "view/view_main.h"

#include <optional>
#include <string_view>

#include "platform/ascii.h"
#include "platform/file_names.h"
#include "view/ansi_writer.h"
#include "view/avatar_reader.h"
#include "view/html_writer.h"
#include "view/terminal_writer.h"

namespace murel {

namespace {

constexpr std::string_view kProgram = "murel2-view";
constexpr std::string_view kUsage =
    "Usage: murel2-view [--to terminal|ansi|html] [-o OUT] FILE\n"
    "Shows a Murel/2 colour bulletin or graph file (CP437 with AVATAR/0 "
    "colours)\n"
    "in the terminal, or converts it to an ANSI file with a SAUCE record or "
    "to a\n"
    "standalone HTML page.\n"
    "  --to terminal  UTF-8 with ANSI colours (the default)\n"
    "  --to ansi      CP437 ANSI-BBS file, CR LF line ends, SAUCE record\n"
    "  --to html      one self-contained HTML page\n"
    "  -o OUT         write to OUT instead of standard output; without --to,\n"
    "                 an OUT ending in .ans or .htm/.html picks the format\n";
// Bulletins and graph files are a few kilobytes; a file this big is no
// bulletin, and reading it whole would only cost memory.
constexpr std::size_t kMaxInputBytes = 16 * 1024 * 1024;

enum class Format { terminal, ansi, html };

// An empty format means chooseFormat decides from outPath.
struct Options {
  std::optional<Format> format;
  std::string outPath;
  std::string inPath;
  bool help = false;
};

std::optional<Format> formatNamed(std::string_view name) {
  if (name == "terminal") {
    return Format::terminal;
  }
  if (name == "ansi") {
    return Format::ansi;
  }
  if (name == "html") {
    return Format::html;
  }
  return std::nullopt;
}

// Compares the tail case-insensitively, so "OUT.ANS" matches ".ans".
bool endsWithIgnoringCase(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() &&
         equalsIgnoringAsciiCase(text.substr(text.size() - tail.size()), tail);
}

// An explicit --to wins over the output name. ".html" needs its own test because ".htm" is not a
// tail of "x.html". Without -o the empty outPath matches nothing, which gives terminal.
Format chooseFormat(const Options& options) {
  if (options.format) {
    return *options.format;
  }
  if (endsWithIgnoringCase(options.outPath, ".ans")) {
    return Format::ansi;
  }
  if (endsWithIgnoringCase(options.outPath, ".htm") ||
      endsWithIgnoringCase(options.outPath, ".html")) {
    return Format::html;
  }
  return Format::terminal;
}

// Reads the command line into `options`; an error text when it is wrong.
std::string parseArgs(const std::vector<std::string>& args, Options& options) {
  // Options may come in any order, and a later --to replaces an earlier one. A lone "-" is not an
  // option, so it is taken as the file name.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (arg == "--to" || arg.starts_with("--to=")) {
      std::string value;
      if (arg == "--to") {
        if (i + 1 == args.size()) {
          return "--to needs a format";
        }
        // Takes the next argument as the format, so "--to html" uses two slots.
        value = args[++i];
      } else {
        // Five is the length of "--to=".
        value = arg.substr(5);
      }
      options.format = formatNamed(value);
      if (!options.format) {
        return "unknown format '" + value + "'";
      }
    } else if (arg == "-o") {
      // The next argument is taken as the name even when it starts with '-'.
      if (i + 1 == args.size() || args[i + 1].empty()) {
        return "-o needs a file name";
      }
      options.outPath = args[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      return "unknown option '" + arg + "'";
    } else if (options.inPath.empty() && !arg.empty()) {
      options.inPath = arg;
    } else {
      return "one FILE only";
    }
  }
  // --help needs no FILE, and runView checks it before reading anything.
  if (!options.help && options.inPath.empty()) {
    return "no FILE given";
  }
  return {};
}

// The whole file, or nullopt with `error` set.
std::optional<std::string> readInput(FileSystem& fs, const std::string& path,
                                     std::string& error) {
  // The file system's error text already names the path, so only a verb is put in front of it.
  auto file = fs.openInput(path, error);
  if (!file) {
    error = "cannot open " + error;
    return std::nullopt;
  }
  std::string bytes;
  char block[65536];
  // Reads 64 KiB blocks until a short read. Stopping once the size passes 16 MiB means an
  // oversized file is read at most one block past the cap. A file of exactly 16 MiB ends with an
  // empty read and is accepted.
  while (bytes.size() <= kMaxInputBytes) {
    const std::size_t got = file->read(block, sizeof block);
    bytes.append(block, got);
    if (got < sizeof block) {
      break;
    }
  }
  // A read error is checked before the size, so it takes precedence over the too-large message.
  if (const std::string readError = file->readError(); !readError.empty()) {
    error = "cannot read " + path + ": " + readError;
    return std::nullopt;
  }
  if (bytes.size() > kMaxInputBytes) {
    error = path + " is larger than 16 MiB: no bulletin";
    return std::nullopt;
  }
  return bytes;
}

// Keeps what follows the last separator: "board/Murel.BBS" gives "Murel.BBS", the SAUCE title.
std::string baseName(const std::string& path) {
  const auto slash = path.find_last_of(kPathSeparators);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Builds the 8-digit SAUCE date CCYYMMDD. 2026-12-09 gives 20261209, and year 999 gives 9991209,
// padded to "09991209". It is empty when there is no date or the year has five digits.
std::string sauceDate(FileSystem& fs, const std::string& path) {
  const auto date = fs.modifiedDate(path);
  if (!date || date->year > 9999) {
    return {};
  }
  const unsigned digits = date->year * 10000 + date->month * 100 + date->day;
  std::string text = std::to_string(digits);
  return std::string(8 - std::min<std::size_t>(8, text.size()), '0') + text;
}

}  // namespace

// Argument errors are reported before any file is touched, and help returns before the input is
// read.
int runView(const std::vector<std::string>& args, ViewContext& ctx) {
  Options options;
  const std::string argError = parseArgs(args, options);
  if (!argError.empty()) {
    ctx.err << kProgram << ": " << argError << "\n" << kUsage;
    return kViewUsageError;
  }
  if (options.help) {
    ctx.out << kUsage;
    return kViewOk;
  }

  std::string error;
  const auto input = readInput(ctx.fs, options.inPath, error);
  if (!input) {
    ctx.err << kProgram << ": " << error << "\n";
    return kViewFileError;
  }
  const ScreenReading reading = readAvatar(*input);
  // Each warning is prefixed with the program and input name, and the count of unlisted ones
  // follows.
  for (const auto& warning : reading.warnings) {
    ctx.err << kProgram << ": " << options.inPath << ": " << warning << "\n";
  }
  if (reading.moreWarnings > 0) {
    ctx.err << kProgram << ": " << options.inPath << ": "
            << reading.moreWarnings << " more warnings\n";
  }

  // Trailing blank rows and empty pages are already dropped here.
  const std::vector<Page> pages = reading.screen.pages();
  std::string converted;
  switch (chooseFormat(options)) {
    case Format::terminal:
      converted = writeTerminal(pages);
      break;
    case Format::ansi:
      converted = writeAnsi(
          pages, {baseName(options.inPath), sauceDate(ctx.fs, options.inPath)});
      break;
    case Format::html:
      converted = writeHtml(pages, baseName(options.inPath));
      break;
  }

  if (options.outPath.empty()) {
    // A write failure only shows in the stream state, so it is checked after the flush.
    ctx.out.write(converted.data(),
                  static_cast<std::streamsize>(converted.size()));
    ctx.out.flush();
    if (!ctx.out) {
      ctx.err << kProgram << ": cannot write to standard output\n";
      return kViewFileError;
    }
    return kViewOk;
  }
  // The converted text goes to the file only through commit, and standard output stays empty.
  auto output = ctx.fs.createOutput(options.outPath, error);
  if (!output) {
    ctx.err << kProgram << ": cannot create " << error << "\n";
    return kViewFileError;
  }
  if (!output->commit(converted, error)) {
    ctx.err << kProgram << ": cannot write " << options.outPath << ": " << error
            << "\n";
    return kViewFileError;
  }
  return kViewOk;
}

}  // namespace murel
