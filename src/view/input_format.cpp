/*
 * Decides whether a file is to be played as ANSI or as AVATAR, or is neither. detectFormat trusts
 * a SAUCE record's type first. Without a decisive type, gather walks the text before the record
 * byte by byte and skips whole ANSI sequences and AVATAR commands with their argument bytes, so
 * those bytes never count as controls or NULs. The resulting tallies pick the format, and readAs
 * hands the file to the matching reader.
 */
#include "view/input_format.h"

#include "view/ansi_reader.h"
#include "view/avatar_reader.h"
#include "view/sauce.h"
#include "view/text_file.h"

namespace murel {

namespace {

constexpr unsigned char kEscape = 0x1B;
constexpr unsigned char kAvatarCommand = 0x16;
constexpr unsigned char kRepeat = 0x19;

// Tallies from one scan of the text; nul is set only by NULs inside the text or between its end
// and the trailing padding.
struct Evidence {
  std::size_t ansiSequences = 0;
  std::size_t avatarCommands = 0;
  std::size_t glyphControls = 0;  // bytes only an ANSI art viewer shows
  bool nul = false;
};

// The number of argument bytes after ^V and `code`, or -1 when `code` is
// no AVATAR/0+ command.
int avatarArguments(std::string_view text, std::size_t codeAt) {
  // Counts come from the code byte alone, except for 0x19, whose first argument gives the length
  // of what follows. For example, ^V 0x19 with a length byte of 3 has 3 + 2 = 5 argument bytes:
  // the length, three pattern bytes and one more. When the file ends right after the code, 1 is
  // returned.
  switch (static_cast<unsigned char>(text[codeAt])) {
    case 0x01:
      return 1;
    case 0x08:
      return 2;
    case 0x0A:
    case 0x0B:
      return 5;
    case 0x0C:
      return 3;
    case 0x0D:
      return 4;
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x07:
    case 0x09:
    case 0x0E:
      return 0;
    case 0x19:
      return codeAt + 1 < text.size()
                 ? static_cast<unsigned char>(text[codeAt + 1]) + 2
                 : 1;
    default:
      return -1;
  }
}

// ESC [, parameters and a final byte at `at`: the sequence's length, or 0.
std::size_t ansiSequenceAt(std::string_view text, std::size_t at) {
  // At least one byte must follow the '[', so an ESC [ at the very end is no sequence. Parameter
  // bytes are digits, ';' and 0x3C-0x3F; anything else before a final byte in 0x40-0x7E refuses
  // it. For "\x1b[0m" at 0, '0' is a parameter and 'm' at 3 ends it, giving length 4.
  if (at + 2 >= text.size() || text[at + 1] != '[') {
    return 0;
  }
  for (std::size_t i = at + 2; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x40 && byte <= 0x7E) {
      return i - at + 1;
    }
    if (!((byte >= '0' && byte <= '9') || byte == ';' ||
          (byte >= 0x3C && byte <= 0x3F))) {
      return 0;
    }
  }
  return 0;
}

bool knownToAvatar(unsigned char byte) {
  switch (byte) {
    case '\n':
    case '\r':
    case '\t':
    case '\b':
    case 0x07:
    case 0x0C:
    case 0x0F:
    case 0x01:
    case 0x04:
    case 0x0B:
    case kAvatarCommand:
    case kRepeat:
    case kEscape:
      return true;
    default:
      return false;
  }
}

Evidence gather(std::string_view text) {
  Evidence evidence;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte == kEndOfText) {
      break;
    }
    if (byte == kEscape) {
      if (const std::size_t length = ansiSequenceAt(text, pos)) {
        ++evidence.ansiSequences;
        pos += length;
        continue;
      }
    } else if (byte == kAvatarCommand && pos + 1 < text.size()) {
      const int arguments = avatarArguments(text, pos + 1);
      if (arguments >= 0) {
        ++evidence.avatarCommands;
        pos += 2 + static_cast<std::size_t>(arguments);
        continue;
      }
    } else if (byte == kRepeat) {
      // A lone ^Y is skipped together with its two following bytes, so neither of them can count
      // as a NUL or a control.
      pos += 3;  // its character and count may be any bytes
      continue;
    } else if (byte == 0) {
      evidence.nul = true;
    } else if (byte < 0x20 && !knownToAvatar(byte)) {
      ++evidence.glyphControls;
    }
    ++pos;
  }
  // After the end of the text only padding (0x1A or NUL to the end) is
  // what a text file has; a NUL before other bytes is a binary file's.
  std::size_t end = text.size();
  while (end > pos && (text[end - 1] == '\0' ||
                       static_cast<unsigned char>(text[end - 1]) == 0x1A)) {
    --end;
  }
  for (; pos < end; ++pos) {
    evidence.nul = evidence.nul || text[pos] == '\0';
  }
  return evidence;
}

}  // namespace

FormatGuess detectFormat(std::string_view file) {
  const auto sauce = findSauce(file);
  if (sauce) {
    if (sauce->isAnsi()) {
      return {InputFormat::ansi, {}};
    }
    if (sauce->isAvatar()) {
      return {InputFormat::avatar, {}};
    }
    if (sauce->dataType != 0) {
      return {std::nullopt, "its SAUCE record says it holds " + sauce->kind()};
    }
  }
  const Evidence evidence = gather(sauce ? file.substr(0, sauce->start) : file);
  if (evidence.nul) {
    return {std::nullopt,
            "it holds NUL bytes, as user files, pictures and archives do"};
  }
  if (evidence.avatarCommands == 0 &&
      (evidence.ansiSequences > 0 || evidence.glyphControls > 0)) {
    return {InputFormat::ansi, {}};
  }
  return {InputFormat::avatar, {}};
}

ScreenReading readAs(InputFormat format, std::string_view file) {
  return format == InputFormat::ansi ? readAnsi(file) : readAvatar(file);
}

}  // namespace murel
