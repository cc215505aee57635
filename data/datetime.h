// The host's datetime: an OLE Automation date. The whole part counts days from 1899-12-30
// (negative before it); the fraction is the time of day, also for negative values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kq {

using Datetime = double;

// A datetime split into calendar fields, to the nearest whole second.
struct CivilTime {
  int32_t year = 1899, month = 12, day = 30;
  int32_t hour = 0, minute = 0, second = 0;
};

// The fields of a datetime; one that is not finite or lies outside the years 100 to 9999 is
// taken as 0.0.
CivilTime to_civil(Datetime value) noexcept;

// The datetime of valid fields, or nothing when a field is out of range.
std::optional<Datetime> from_civil(const CivilTime& fields) noexcept;

// The whole days of from_civil for a valid date (0 for 1899-12-30), or nothing.
std::optional<int32_t> civil_day_number(int32_t year, int32_t month, int32_t day) noexcept;

int32_t year_of(Datetime value) noexcept;
int32_t month_of(Datetime value) noexcept;
int32_t day_of(Datetime value) noexcept;

// 1 for Sunday up to 7 for Saturday.
int32_t weekday_number(Datetime value) noexcept;

// The same time of day, `days` calendar days later (earlier when negative).
Datetime add_days(Datetime value, int32_t days) noexcept;

// first - second in days or in minutes, fractions kept, whole seconds exact.
double interval_days(Datetime first, Datetime second) noexcept;
double interval_minutes(Datetime first, Datetime second) noexcept;

// Number of calendar dates from the date of `first` to the date of `last`, both included;
// 0 when the last date lies before the first.
int32_t calendar_dates_between(Datetime first, Datetime last) noexcept;

// "YYYY-MM-DD HH:MM:SS".
std::string datetime_to_text(Datetime value);

// Reads "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" (a fraction of a second ignored), the same with "/",
// and "Y年M月D日" followed by "H时", "M分", "S秒" parts in that order. Nothing when unreadable.
std::optional<Datetime> parse_datetime(std::string_view text) noexcept;

// The date of `day` at a time written as parse_datetime reads it after "Y年M月D日" ("8时30分", "",
// "17时5秒"): parse_datetime of the day's Chinese date followed by `time`, without writing it.
std::optional<Datetime> at_chinese_time(Datetime day, std::string_view time) noexcept;
// The same on the date of `date`'s fields (its time ignored), for a caller that has them already.
std::optional<Datetime> at_chinese_time(const CivilTime& date, std::string_view time) noexcept;

// parse_datetime, with 0.0 (1899-12-30 00:00:00) for an unreadable text.
Datetime text_to_datetime(std::string_view text) noexcept;
inline Datetime text_to_datetime(Datetime value) noexcept { return value; }

}  // namespace kq
