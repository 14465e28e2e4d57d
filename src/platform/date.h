#pragma once

namespace murel {

// A calendar day in the local time zone.
struct Date {
  unsigned year = 0;
  unsigned month = 0;  // 1-12
  unsigned day = 0;    // 1-31

  friend bool operator==(const Date&, const Date&) = default;
};

// Today's local date from the system clock.
Date currentLocalDate();

}  // namespace murel
