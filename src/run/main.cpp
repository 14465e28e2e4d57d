/*
 * Runs the program on the real file system with today's local date, passes the arguments after the
 * program name to run() and returns its code.
 */
#include <iostream>

#include "platform/real_file_system.h"
#include "run/run.h"

int main(int argc, char** argv) {
  murel::RealFileSystem fs;
  murel::RunContext ctx(fs, std::cout, std::cerr, murel::currentLocalDate());
  ctx.programPath = argc > 0 ? argv[0] : "";
  ctx.executableDir = murel::executableDirectory();
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const int code = murel::run(args, ctx);
  std::cout.flush();
  return code;
}
