#include "host/kq035/period.h"

#include <cmath>
#include <cstdio>

#include "data/datetime.h"
#include "host/kq035/tool_error.h"

namespace kq::tool {

Period month_period(const std::string& month) {
  int year = 0, number = 0;
  char rest = 0;
  if (std::sscanf(month.c_str(), "%d-%d%c", &year, &number, &rest) != 2 || month.size() != 7) {
    throw ToolError("not a month (YYYY-MM): " + month);
  }
  const auto first = from_civil({year, number, 1, 0, 0, 0});
  const auto next = from_civil({number == 12 ? year + 1 : year, number == 12 ? 1 : number + 1, 1, 0, 0, 0});
  if (!first || !next) throw ToolError("not a month (YYYY-MM): " + month);
  return {*first, *next - 1};
}

double command_line_datetime(const std::string& text) {
  const auto parsed = parse_datetime(text);
  if (!parsed) throw ToolError("not a date (YYYY-MM-DD[ HH:MM:SS]): " + text);
  return *parsed;
}

Period date_period(const std::string& first, const std::string& last) {
  const Period period{std::floor(command_line_datetime(first)), std::floor(command_line_datetime(last))};
  if (period.end < period.start) throw ToolError("the last date " + last + " lies before the first " + first);
  return period;
}

}  // namespace kq::tool
