// The counts that every report of the month sheet shows for an employee, in this order after
// the employee, the answer and its kind.
#pragma once

#include <cstdint>
#include <vector>

#include "report/month_sheet.h"

namespace kq::report {

struct CountColumn {
  const char* header;        // CSV, JSON-like
  const char* short_header;  // the terminal table's
  int64_t (*value)(const EmployeeSheet& sheet);
};

const std::vector<CountColumn>& count_columns();

}  // namespace kq::report
