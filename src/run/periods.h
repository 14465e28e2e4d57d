#pragma once

#include <memory>
#include <vector>

#include "platform/file_system.h"
#include "run/run_context.h"
#include "stats/user_file.h"

namespace murel {

// This week's and this month's bulletins (Weekly On, Monthly On): a
// snapshot per period, read beside USER.BBS and written anew by every run,
// and the bulletins of the period so far and of the last one finished.
class PeriodRuns {
 public:
  // Reads each period's old snapshot far enough to know whether it can be
  // used (saying why not when it cannot) and creates the period's outputs.
  // A period whose outputs cannot be created is left out of this run, with
  // a message.
  PeriodRuns(RunContext& ctx, const std::vector<DirEntry>& listing);
  ~PeriodRuns();
  PeriodRuns(const PeriodRuns&) = delete;
  PeriodRuns& operator=(const PeriodRuns&) = delete;

  // What the scan of USER.BBS hands each record to; nullptr when no period
  // is on.
  UserRecordSink* sink();

  // After a whole scan: keeps the finished period's bulletins when a new
  // period began, then puts the new snapshot and the period's bulletins in
  // place. False when any of them could not be written; that period's
  // files are then left as they were, so the next run picks up from the
  // same point.
  bool finish();

 private:
  struct Period;
  class Fanout;
  RunContext& ctx_;
  std::vector<std::unique_ptr<Period>> periods_;
  std::unique_ptr<Fanout> fanout_;
};

}  // namespace murel
