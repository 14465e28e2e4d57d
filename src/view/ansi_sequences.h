#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "view/screen.h"

namespace murel {

// The ANSI escape sequences of ANSI-BBS files, played on a reading's
// screen. Both readers use it: the ANSI reader for everything, the AVATAR
// reader for the sequences that boards mix into AVATAR files (the AVATAR
// terminals of callers understand both).
class AnsiSequences {
 public:
  // `pos` is just past an ESC at `start`: plays the sequence that follows
  // and moves past it. What it does not know is skipped with a warning; a
  // sequence broken off by a control byte ends before that byte.
  void play(std::string_view bytes, std::size_t& pos, std::size_t start,
            ScreenReading& reading);
  // An attribute set by other means ends reverse video.
  void attributeSet() { reversed_ = false; }

 private:
  void perform(char final, char marker, const std::vector<int>& params,
               std::size_t start, ScreenReading& reading);
  bool privateMode(char final, const std::vector<int>& params,
                   ScreenReading& reading);
  void select(int code, std::size_t start, ScreenReading& reading);

  int savedRow_ = 0;
  int savedColumn_ = 0;
  bool reversed_ = false;
};

}  // namespace murel
