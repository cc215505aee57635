// The employees of a year's report and of each of its months' reports, each list as that
// period's own report lists them, found with two reads of the year's rows instead of one per month.
#pragma once

#include <string>
#include <vector>

#include "host/kq035/month_report.h"

namespace kq::tool {

struct YearEmployees {
  std::vector<std::string> year;                 // GBK, in the report's order
  std::vector<std::vector<std::string>> months;  // the same for each month
};

// `request.period`: the whole year; `months`: its months, in order.
YearEmployees year_employees(const MonthRequest& request, const std::vector<Period>& months);

}  // namespace kq::tool
