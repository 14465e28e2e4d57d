#include <iostream>

#include "platform/real_file_system.h"
#include "view/run_view.h"

int main(int argc, char** argv) {
  // The converted bytes go out exactly as on Linux, never with CR LF added.
  murel::setBinaryStandardOutput();
  murel::RealFileSystem fs("murel2-view");
  murel::ViewContext ctx{fs, std::cout, std::cerr};
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return murel::runView(args, ctx);
}
