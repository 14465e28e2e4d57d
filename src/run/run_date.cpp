#include "run/run_date.h"

#include <array>

#include "platform/format.h"

namespace murel {

namespace {
constexpr std::array<std::array<unsigned char, 13>, 2> kDaysInMonth = {{
    {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
}};

// Days since 1 March of year 0 in the proleptic Gregorian calendar: the
// leap day then ends each 4-year cycle, so no table of month lengths is
// needed to step across months and years.
long dayNumber(const Date& date) {
  const long year = static_cast<long>(date.year) - (date.month <= 2 ? 1 : 0);
  const long era = year / 400;
  const long yearOfEra = year - era * 400;
  const long month = static_cast<long>(date.month);
  const long dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 +
                         static_cast<long>(date.day) - 1;
  return era * 146097 + yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 +
         dayOfYear;
}

std::string twoDigits(unsigned value) {
  // Built up in place: GCC 12 warns wrongly at -O3 about "0" + string.
  std::string digits = value < 10 ? "0" : "";
  digits += formatUnsigned(value);
  return digits;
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

std::optional<Date> parseCompactDate(std::string_view text) {
  if (text.size() != 8) {
    return std::nullopt;
  }
  unsigned digits[8];
  for (std::size_t i = 0; i < 8; ++i) {
    if (text[i] < '0' || text[i] > '9') {
      return std::nullopt;
    }
    digits[i] = static_cast<unsigned>(text[i] - '0');
  }
  const Date date{
      digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3],
      digits[4] * 10 + digits[5], digits[6] * 10 + digits[7]};
  if (date.year < 1000 || date.month < 1 || date.month > 12 || date.day < 1 ||
      date.day > kDaysInMonth[isLeapYear(date.year)][date.month]) {
    return std::nullopt;
  }
  return date;
}

Date weekStart(const Date& day) {
  // Day 0 of dayNumber(), 1 March of year 0, was a Wednesday.
  const long mondayBased = (dayNumber(day) + 2) % 7;
  Date start = day;
  for (long back = 0; back < mondayBased; ++back) {
    start = previousDay(start);
  }
  return start;
}

Date monthStart(const Date& day) {
  return {day.year, day.month, 1};
}

}  // namespace murel
