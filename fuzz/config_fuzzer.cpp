// The configuration text, read through both entries: whole text and stream.
#include <cstdint>
#include <string_view>

#include "config/config_file.h"
#include "platform/memory_input.h"

// Parses the fuzzed bytes as configuration twice, whole as a string_view and streamed from a
// MemoryInput copy, then traps if either Settings reports an omitCount above six.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const murel::Settings whole = murel::parseConfig(text);
  murel::MemoryInput input{std::string(text)};
  murel::Settings streamed;
  murel::parseConfig(input, streamed);
  if (whole.omitCount > 6 || streamed.omitCount > 6) {
    __builtin_trap();
  }
  return 0;
}
