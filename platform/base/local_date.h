#pragma once
// Dates and times in the user's locale for panel captions. The locale's
// formats (strftime form) are translated into the pattern letters below and
// then walked; names come from the same locale, in its own encoding.
//
// Pattern letters: M month (M 3, MM 03, MMM abbreviated, MMMM full name),
// d day (d 5, dd 05, ddd abbreviated, dddd full weekday name), y year (y last
// digit, yy two digits, yyyy full), H/HH 24-hour, h/hh 12-hour, m/mm minutes,
// s/ss seconds, t/tt first letter / whole of the AM/PM text. Text inside
// single quotes is copied ('' is a quote); any other character is copied.
// Any thread may call.
#include <ctime>
#include <string>
#include <string_view>

#include "platform/base/sysinfo.h"

std::string FormatLocalDate(const std::tm& time);
std::string FormatLocalTime(const std::tm& time);
std::string FormatLocalDateTime(const std::tm& time);  // date, a blank, time

// The pieces the three above are built of.
std::string PatternFromStrftime(std::string_view format, const plat::LocaleTimeFacts& locale);
std::string FormatWithPattern(const std::tm& time, std::string_view pattern, const plat::LocaleTimeFacts& locale);
