/*
 * Reads today's date from the local clock, without the time of day.
 */
#include <windows.h>

#include "platform/date.h"

namespace murel {

Date currentLocalDate() {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  return Date{now.wYear, now.wMonth, now.wDay};
}

}  // namespace murel
