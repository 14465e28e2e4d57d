#pragma once

#include <ostream>
#include <string_view>

#include "platform/file_system.h"

namespace murel {

// Outputs are written whole first and put in place later, so that one sync
// carries as many of them as it can (see OutputFile::write).

// Writes `bytes` as the whole content of `file`; a failure is kept by the
// file and reported when it is put in place.
void stageOutput(OutputFile& file, std::string_view bytes);

// Puts a staged output in place; a failure names the file and leaves
// yesterday's copy where it was. False when it failed.
bool putInPlace(std::ostream& out, OutputFile& file, std::string_view name);

}  // namespace murel
