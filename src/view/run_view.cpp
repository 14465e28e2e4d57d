/*
 * Turns the command line into one conversion. parseArgs fills an Options. runView then reads the
 * whole input within a size limit and takes the input format from --from or from detectFormat. It
 * plays the input into a Picture, reports the reader's warnings on the error stream, and writes
 * the picture as terminal text, an ANSI file or an HTML page. The title and date come from the
 * SAUCE record, else from the file's name and modification day. Each failure ends with a message
 * and kViewUsageError or kViewFileError.
 */
#include "view/run_view.h"

#include <optional>
#include <string_view>

#include "config/version.h"
#include "platform/ascii.h"
#include "platform/file_names.h"
#include "view/ansi_writer.h"
#include "view/html_writer.h"
#include "view/input_format.h"
#include "view/sauce.h"
#include "view/terminal_writer.h"

namespace murel {

namespace {

constexpr std::string_view kProgram = "murel2-view";
constexpr std::string_view kUsage =
    "Usage: murel2-view [--from avatar|ansi] [--to terminal|ansi|html] "
    "[--continuous]\n"
    "                   [-o OUT] FILE\n"
    "Shows a colour file for bulletin boards (CP437 with AVATAR/0 or ANSI "
    "colours,\n"
    "such as Murel/2's bulletin and graph files or ANSI art) in the "
    "terminal, or\n"
    "converts it to an ANSI file with a SAUCE record or to a standalone "
    "HTML page.\n"
    "  --from avatar  read FILE as AVATAR; --from ansi: as ANSI (by default "
    "the\n"
    "                 format is told from a SAUCE record or the file's "
    "codes)\n"
    "  --to terminal  UTF-8 with ANSI colours (the default)\n"
    "  --to ansi      CP437 ANSI-BBS file, CR LF line ends, SAUCE record\n"
    "  --to html      one self-contained HTML page\n"
    "  --continuous   with --to ansi: the pages one under another, no clear "
    "screens\n"
    "  -o OUT         write to OUT instead of standard output; without --to,\n"
    "                 an OUT ending in .ans or .htm/.html picks the format\n"
    "  --version      print the version\n";
// Bulletins and graph files are a few kilobytes; a file this big is no
// bulletin, and reading it whole would only cost memory.
constexpr std::size_t kMaxInputBytes = 16 * 1024 * 1024;

enum class Format { terminal, ansi, html };

// Filled by parseArgs. An unset format is settled later by chooseFormat from outPath, and an empty
// outPath means standard output.
struct Options {
  std::optional<Format> format;
  std::optional<InputFormat> from;
  bool continuous = false;
  std::string outPath;
  std::string inPath;
  bool help = false;
  bool version = false;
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

bool endsWithIgnoringCase(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() &&
         equalsIgnoringAsciiCase(text.substr(text.size() - tail.size()), tail);
}

// An explicit --to always wins. Otherwise the output name's ending decides, in any letter case, so
// "-o PIC.ANS" gives ANSI and "-o page.Html" gives HTML. With no -o, outPath is empty, no ending
// matches, and the terminal format is chosen.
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

std::optional<InputFormat> inputFormatNamed(std::string_view name) {
  if (name == "avatar") {
    return InputFormat::avatar;
  }
  if (name == "ansi") {
    return InputFormat::ansi;
  }
  return std::nullopt;
}

// The value of `--name VALUE` or `--name=VALUE` at args[i], moving i past
// it; nullopt when it is missing.
std::optional<std::string> optionValue(const std::vector<std::string>& args,
                                       std::size_t& i, std::string_view name) {
  // The caller passes only the bare name or a word starting with the name and '='. So a word that
  // differs from the name is the joined form, and its value starts after the '='. "--to=html"
  // gives "html"; "--to=" gives an empty value, which the name lookup then refuses. In the
  // separate form the next word is taken whatever it is, even one starting with '-'.
  if (args[i] != name) {
    return args[i].substr(name.size() + 1);
  }
  if (i + 1 == args.size()) {
    return std::nullopt;
  }
  return args[++i];
}

// Reads the command line into `options`; an error text when it is wrong.
std::string parseArgs(const std::vector<std::string>& args, Options& options) {
  // Stops at the first problem. A repeated option overwrites the earlier value. A lone "-" is one
  // character long, so it is taken as the FILE rather than as an option.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--to" || arg.starts_with("--to=")) {
      const auto value = optionValue(args, i, "--to");
      if (!value) {
        return "--to needs a format";
      }
      options.format = formatNamed(*value);
      if (!options.format) {
        return "unknown format '" + *value + "'";
      }
    } else if (arg == "--from" || arg.starts_with("--from=")) {
      const auto value = optionValue(args, i, "--from");
      if (!value) {
        return "--from needs a format";
      }
      options.from = inputFormatNamed(*value);
      if (!options.from) {
        return "unknown input format '" + *value + "'";
      }
    } else if (arg == "--continuous") {
      options.continuous = true;
    } else if (arg == "-o") {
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
  // --help and --version need no FILE. --continuous is checked against the format chooseFormat
  // will pick, so "-o out.ans --continuous" passes without --to.
  if (!options.help && !options.version && options.inPath.empty()) {
    return "no FILE given";
  }
  if (options.continuous && chooseFormat(options) != Format::ansi) {
    return "--continuous is for --to ansi";
  }
  return {};
}

// The whole file, or nullopt with `error` set.
std::optional<std::string> readInput(FileSystem& fs, const std::string& path,
                                     std::string& error) {
  auto file = fs.openInput(path, error);
  if (!file) {
    error = "cannot open " + error;
    return std::nullopt;
  }
  std::string bytes;
  char block[65536];
  // Reads in 64 KiB blocks until a short read or until the total passes the limit, so at most one
  // block beyond the limit is ever held. A file of exactly 16 MiB fills 256 blocks and reaches the
  // limit without passing it; the next read returns nothing, and the file is accepted. One byte
  // more pushes the total past the limit, and the file is refused below.
  while (bytes.size() <= kMaxInputBytes) {
    const std::size_t got = file->read(block, sizeof block);
    bytes.append(block, got);
    if (got < sizeof block) {
      break;
    }
  }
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

std::string baseName(const std::string& path) {
  const auto slash = path.find_last_of(kPathSeparators);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file's date as CCYYMMDD: its SAUCE record's, else the day it was
// last changed.
std::string dateOf(const std::optional<Sauce>& sauce, FileSystem& fs,
                   const std::string& path) {
  if (sauce && !sauce->date.empty()) {
    return sauce->date;
  }
  const auto date = fs.modifiedDate(path);
  // A year above 9999 would need more than the eight digits of CCYYMMDD, so no date is given. A
  // number with fewer than eight digits gets zeros put in front.
  if (!date || date->year > 9999) {
    return {};
  }
  const unsigned digits = date->year * 10000 + date->month * 100 + date->day;
  std::string text = std::to_string(digits);
  return std::string(8 - std::min<std::size_t>(8, text.size()), '0') + text;
}

// What the page and the SAUCE record call the file: its SAUCE title, else
// its name, said to be board statistics when it opens as murel2's files
// do (with the board's control line 0x0F 'F'). Never longer than a SAUCE
// title, so that a converted file's page has the same title again.
std::string titleOf(const std::optional<Sauce>& sauce, std::string_view file,
                    const std::string& path) {
  constexpr std::size_t kMaxTitle = 35;
  if (sauce && !sauce->title.empty()) {
    return sauce->title;
  }
  std::string name = baseName(path);
  // The suffix is 19 characters, so the name is cut to 16 before it to stay within the 35 of
  // kMaxTitle; a plain name is only cut at 35.
  if (file.starts_with("\x0f"
                       "F")) {
    constexpr std::string_view kWhat = " - board statistics";
    name = name.substr(0, kMaxTitle - kWhat.size()) + std::string(kWhat);
  }
  return name.substr(0, kMaxTitle);
}

}  // namespace

int runView(const std::vector<std::string>& args, ViewContext& ctx) {
  Options options;
  const std::string argError = parseArgs(args, options);
  if (!argError.empty()) {
    ctx.err << kProgram << ": " << argError << "\n" << kUsage;
    return kViewUsageError;
  }
  // Help is answered before version, so giving both prints only the usage. An argument error still
  // wins over both, since parsing stops at it.
  if (options.help) {
    ctx.out << kUsage;
    return kViewOk;
  }
  if (options.version) {
    ctx.out << kProgram << ' ' << kVersion << '\n';
    return kViewOk;
  }

  std::string error;
  const auto input = readInput(ctx.fs, options.inPath, error);
  if (!input) {
    ctx.err << kProgram << ": " << error << "\n";
    return kViewFileError;
  }
  // This value is replaced on every path that continues, either by --from or by the detected
  // format. Undetectable input ends here, and the message points at --from.
  InputFormat from = InputFormat::avatar;
  if (options.from) {
    from = *options.from;
  } else {
    const FormatGuess guess = detectFormat(*input);
    if (!guess.format) {
      ctx.err << kProgram << ": " << options.inPath
              << " is neither an ANSI nor an AVATAR file: " << guess.reason
              << " (--from reads it as one anyway)\n";
      return kViewFileError;
    }
    from = *guess.format;
  }
  const ScreenReading reading = readAs(from, *input);
  for (const auto& warning : reading.warnings) {
    ctx.err << kProgram << ": " << options.inPath << ": " << warning << "\n";
  }
  if (reading.moreWarnings > 0) {
    ctx.err << kProgram << ": " << options.inPath << ": "
            << reading.moreWarnings << " more warnings\n";
  }

  const Picture picture = reading.picture();
  // Looked up again on the whole input for the title and date, whichever format read the file.
  const auto sauce = findSauce(*input);
  const std::string title = titleOf(sauce, *input, options.inPath);
  const std::string date = dateOf(sauce, ctx.fs, options.inPath);
  std::string converted;
  switch (chooseFormat(options)) {
    case Format::terminal:
      converted = writeTerminal(picture);
      break;
    case Format::ansi:
      converted = writeAnsi(picture, {title, date},
                            options.continuous ? AnsiPages::oneUnderAnother
                                               : AnsiPages::clearEach);
      break;
    case Format::html:
      converted = writeHtml(picture, {title, date});
      break;
  }

  if (options.outPath.empty()) {
    ctx.out.write(converted.data(),
                  static_cast<std::streamsize>(converted.size()));
    ctx.out.flush();
    // Flushing before the check lets a failed write of buffered bytes show in the stream state.
    if (!ctx.out) {
      ctx.err << kProgram << ": cannot write to standard output\n";
      return kViewFileError;
    }
    return kViewOk;
  }
  auto output = ctx.fs.createOutput(options.outPath, error);
  if (!output) {
    ctx.err << kProgram << ": cannot create " << error << "\n";
    return kViewFileError;
  }
  // The converted bytes go out in one commit. A failed commit is reported apart from failing to
  // create the output.
  if (!output->commit(converted, error)) {
    ctx.err << kProgram << ": cannot write " << options.outPath << ": " << error
            << "\n";
    return kViewFileError;
  }
  return kViewOk;
}

}  // namespace murel
