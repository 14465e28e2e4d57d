#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "view/screen.h"

namespace murel {

enum class InputFormat { avatar, ansi };

// What a file was taken for: a format, or none with the reason.
struct FormatGuess {
  std::optional<InputFormat> format;
  std::string reason;  // why neither format fits
};

// Tells an ANSI file from an AVATAR one:
//  - a SAUCE record that names ANSi, ANSiMation or ASCII text means ANSI,
//    one that names Avatar means AVATAR, one that names anything else
//    (RIPScript, a bitmap, XBin, an archive) means neither;
//  - NUL bytes in the text (outside AVATAR arguments and the padding at
//    the end) mean neither: user files, pictures and archives have them,
//    text does not;
//  - ANSI escape sequences and no AVATAR command mean ANSI, and so do
//    control bytes that only ANSI art viewers show (as CP437 glyphs) in a
//    text with neither;
//  - anything else is AVATAR, plain text included: the AVATAR reader also
//    plays ANSI sequences mixed into AVATAR files.
FormatGuess detectFormat(std::string_view file);

// `file` played by the reader of `format`.
ScreenReading readAs(InputFormat format, std::string_view file);

}  // namespace murel
