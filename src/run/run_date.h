#pragma once

#include <string>

#include "platform/date.h"

namespace murel {

bool isLeapYear(unsigned year);

// The day before `today`: the day the night's figures belong to.
Date previousDay(const Date& today);

// The date as eight digits, YYYYMMDD.
std::string compactDate(const Date& date);

// The date as YYYY-MM-DD.
std::string dashedDate(const Date& date);

}  // namespace murel
