#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace murel {

// What one run of murel2-view works with; main() fills it.
struct ViewContext {
  FileSystem& fs;
  std::ostream& out;  // the converted file, unless -o names one
  std::ostream& err;  // usage, warnings and errors
};

inline constexpr int kViewOk = 0;
inline constexpr int kViewFileError = 1;  // input unreadable, output unwritten
inline constexpr int kViewUsageError = 2;

// murel2-view [--from avatar|ansi] [--to terminal|ansi|html] [--continuous]
// [-o OUT] FILE, with `args` the words after the program name; returns the
// exit code.
int runView(const std::vector<std::string>& args, ViewContext& ctx);

}  // namespace murel
