/*
 * Turns the command line's month or pair of dates into a Period of day numbers, and days back into
 * text for the reader. Input that cannot be read ends in a ToolError that quotes it, so a Period
 * comes back only once its own checks have passed. The length is not among those checks: the
 * caller runs check_period_length on the finished Period.
 */
#include "host/kq035/period.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "data/datetime.h"
#include "host/kq035/tool_error.h"
#include "report/reader_dates.h"
#include "report/translation.h"

namespace kq::tool {
namespace {

bool all_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// The first day of the month `months` after the given one.
std::optional<double> month_start(int year, int month, int months) {
  // Counting in months carries over the end of a year: December 2007 plus 1 is 2007 * 12 + 11 + 1
  // = 24096, which divides into year 2008 and remainder 0, January.
  const int index = year * 12 + (month - 1) + months;
  return from_civil({index / 12, index % 12 + 1, 1, 0, 0, 0});
}

}  // namespace

std::string reader_day(double day) {
  const CivilTime civil = to_civil(day);
  return report::reader_date(civil.year, civil.month, civil.day);
}

std::string reader_day(const std::string& date) {
  const auto day = parse_datetime(date);
  return day ? reader_day(*day) : date;
}

Period month_period(const std::string& month) {
  const std::string_view text = month;
  // The length is tested first, so that text[4] and both substr calls stay inside the text. With
  // nothing but digits on either side, std::stoi below cannot throw.
  if (text.size() != 7 || text[4] != '-' || !all_digits(text.substr(0, 4)) || !all_digits(text.substr(5))) {
    throw ToolError(report::tr_format("not a month (YYYY-MM): {month}", fmt::arg("month", month)));
  }
  const int year = std::stoi(month.substr(0, 4)), number = std::stoi(month.substr(5));
  if (number < 1 || number > 12) throw ToolError(report::tr_format("not a month (YYYY-MM, the month 01 to 12): {month}", fmt::arg("month", month)));
  if (year < 1) throw ToolError(report::tr_format("not a month (YYYY-MM, the year 0001 to 9999): {month}", fmt::arg("month", month)));
  const auto first = month_start(year, number, 0);
  const auto next = month_start(year, number, 1);
  if (!first) throw ToolError(report::tr_format("the module's dates start in the year 100: {month} cannot be scored", fmt::arg("month", month)));
  // The last day is the one before the next month's first. Where the next month has no date, first
  // + 30 is the 31st, which fits December 9999.
  return {*first, next ? *next - 1 : *first + 30};
}

double command_line_datetime(const std::string& text) {
  const auto parsed = parse_datetime(text);
  if (!parsed) throw ToolError(report::tr_format("not a date (YYYY-MM-DD[ HH:MM:SS]): {text}", fmt::arg("text", text)));
  return *parsed;
}

Period date_period(const std::string& first, const std::string& last) {
  const Period period{std::floor(command_line_datetime(first)), std::floor(command_line_datetime(last))};
  // Equal dates pass and make a period of one day.
  if (period.end < period.start) throw ToolError(report::tr_format("the last date {last} lies before the first {first}", fmt::arg("last", last), fmt::arg("first", first)));
  return period;
}

void check_period_length(const Period& period, int max_years) {
  const CivilTime first = to_civil(period.start);
  const auto limit = month_start(first.year, first.month, 12 * max_years);
  // With max_years 1 a period from 2007-01-05 has its limit at 2008-01-05: an end on 2008-01-04
  // passes, one on 2008-01-05 is refused. No limit date means there is nothing to exceed.
  if (!limit || add_days(*limit, first.day - 1) > period.end) return;
  throw ToolError(report::tr_format("the period {first} to {last} is longer than {years} years (--max-years raises the limit)",
                                    fmt::arg("first", reader_day(period.start)), fmt::arg("last", reader_day(period.end)),
                                    fmt::arg("years", max_years)));
}

}  // namespace kq::tool
