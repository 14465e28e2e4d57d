/*
 * Returns today's date in local time, adding the 1900 offset to the year and one to the zero-based
 * month.
 */
#include <ctime>

#include "platform/date.h"

namespace murel {

Date currentLocalDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return Date{static_cast<unsigned>(local.tm_year + 1900),
              static_cast<unsigned>(local.tm_mon + 1),
              static_cast<unsigned>(local.tm_mday)};
}

}  // namespace murel
