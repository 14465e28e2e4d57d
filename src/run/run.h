#pragma once

#include <string>
#include <vector>

#include "run/run_context.h"

namespace murel {

// One whole run with the command-line arguments `args` (argument 0 not
// included). Returns the exit code: 0 for a finished run or the usage text,
// 1 when a fatal error stopped it or an output could not be written.
int run(const std::vector<std::string>& args, RunContext& ctx);

}  // namespace murel
