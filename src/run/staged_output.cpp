/*
 * Staging keeps a write failure inside the file; putInPlace then commits it and, on failure,
 * prints the name and error and returns false.
 */
#include "run/staged_output.h"

#include <string>

namespace murel {

void stageOutput(OutputFile& file, std::string_view bytes) {
  std::string error;
  file.write(bytes, error);
}

bool putInPlace(std::ostream& out, OutputFile& file, std::string_view name) {
  std::string error;
  if (file.commit({}, error)) {
    return true;
  }
  out << "\nCouldn't write " << name << " file: " << error << "\nThe previous "
      << name << " is left in place.\n";
  return false;
}

}  // namespace murel
