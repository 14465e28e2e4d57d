#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/date.h"

namespace murel {

bool isLeapYear(unsigned year);

// The day before `today`: the day the night's figures belong to.
Date previousDay(const Date& today);

// The date as eight digits, YYYYMMDD.
std::string compactDate(const Date& date);

// The date as YYYY-MM-DD.
std::string dashedDate(const Date& date);

// The eight digits YYYYMMDD of a real calendar day (years 1000-9999), or
// nullopt.
std::optional<Date> parseCompactDate(std::string_view text);

// The Monday of the week, Monday to Sunday, that holds `day`.
Date weekStart(const Date& day);

// The first day of the month that holds `day`.
Date monthStart(const Date& day);

}  // namespace murel
