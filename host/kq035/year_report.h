// The year at a glance, scored as a host scores its twelve calendar months, one period a month,
// each month over the employees that its own report lists, from one snapshot per worker that
// reads each chunk of employees' rows of the whole year once.
#pragma once

#include <cstddef>

#include "host/kq035/month_report.h"
#include "report/year_sheet.h"

namespace kq::tool {

struct ScoredYear {
  report::YearSheet sheet;
  std::size_t failed = 0;  // the monthly answers that could not be computed
};

// The year's rows are every employee that the report of `request.period` (the whole year) lists,
// in the report's order; each month's cell holds the answer of the month's report.
ScoredYear score_year(const MonthRequest& request, int year);

}  // namespace kq::tool
