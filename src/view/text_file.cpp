/*
 * Splits a file from its SAUCE record and sizes the reading's screen from it. isAnsiControl names
 * the bytes that the ANSI reader acts on.
 */
#include "view/text_file.h"

#include "view/sauce.h"

namespace murel {

TextFile openText(std::string_view file, ScreenReading& reading) {
  const auto sauce = findSauce(file);
  if (!sauce) {
    return {file, false};
  }
  int columns = sauce->textWidth().value_or(kColumns);
  // A width above 255 is capped, and the warning points at the record's offset.
  if (columns > kMaxColumns) {
    reading.warn(sauce->start, "SAUCE width " + std::to_string(columns) +
                                   " cut to " + std::to_string(kMaxColumns) +
                                   " columns");
    columns = kMaxColumns;
  }
  // This replaces the screen, so it must happen before anything is drawn on it.
  reading.screen = Screen(columns);
  return {file.substr(0, sauce->start), sauce->iceColors()};
}

bool isAnsiControl(std::uint8_t byte) {
  return byte == 0x1B || byte == kEndOfText || byte == '\n' || byte == '\r' ||
         byte == '\t';
}

}  // namespace murel
