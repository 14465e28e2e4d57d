#include "run/run_date.h"

#include <array>

#include "platform/format.h"

namespace murel {

namespace {
constexpr std::array<std::array<unsigned char, 13>, 2> kDaysInMonth = {{
    {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
}};

std::string twoDigits(unsigned value) {
  return value < 10 ? "0" + formatUnsigned(value) : formatUnsigned(value);
}
}  // namespace

bool isLeapYear(unsigned year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

Date previousDay(const Date& today) {
  if (today.day > 1) {
    return {today.year, today.month, today.day - 1};
  }
  if (today.month > 1 && today.month <= 12) {
    const unsigned month = today.month - 1;
    return {today.year, month, kDaysInMonth[isLeapYear(today.year)][month]};
  }
  return {today.year - 1, 12, 31};
}

std::string compactDate(const Date& date) {
  return formatUnsigned(date.year) + twoDigits(date.month) +
         twoDigits(date.day);
}

std::string dashedDate(const Date& date) {
  return formatUnsigned(date.year) + '-' + twoDigits(date.month) + '-' +
         twoDigits(date.day);
}

}  // namespace murel
