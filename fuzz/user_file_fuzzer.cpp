// A USER.BBS image of any length and any size code, with the omit list
// taken from a configuration text in front of it.
#include <cstdint>

#include "config/config_file.h"
#include "fuzz_input.h"
#include "platform/memory_input.h"
#include "stats/user_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const auto files = murel::fuzzing::splitFiles(data, size, 2);
  const murel::Settings settings = murel::parseConfig(files[0]);
  murel::MemoryInput userFile(files[1]);
  const murel::UserScan scan = murel::scanUserFile(userFile, settings);
  const murel::DisplayLists lists = murel::publishRankings(scan.rankings);
  for (const auto* list : {&lists.calls, &lists.uploads, &lists.downloads}) {
    for (const auto& entry : *list) {
      if (entry.name.size() > 35) {
        __builtin_trap();
      }
    }
  }
  return 0;
}
