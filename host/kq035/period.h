// The scoring period of the command line: a month, or a first and a last date; it runs from
// the first day 00:00:00 to the last day 00:00:00, as OLE Automation dates.
#pragma once

#include <string>

namespace kq::tool {

struct Period {
  double start = 0, end = 0;
};

// "2007-01": four digits, a dash, a month 01 to 12.
Period month_period(const std::string& month);
// Two dates such as "2007-01-05" (a time of day is dropped).
Period date_period(const std::string& first, const std::string& last);

// Refuses a period whose last day lies `max_years` years or more after its first: a longer
// period is a typo far more often than a wish, and its work grows with every day.
void check_period_length(const Period& period, int max_years);

// A day of a period as the reader writes it: 2007-01-05, 2007年1月5日.
std::string reader_day(double day);
// A date (2007-01-05) as the reader writes it; a text that is no date, as it is.
std::string reader_day(const std::string& date);

// A datetime of the command line: "2007-01-23 08:30:00" or "2007-01-23".
double command_line_datetime(const std::string& text);

}  // namespace kq::tool
