// An employee's month sheet from the scoring code itself: kq::score_attendance runs with an
// observer that records what each phase found.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/datetime.h"
#include "report/month_sheet.h"
#include "report/snapshot_engine.h"

namespace kq::report {

// The period from its first date to its last, both included, as the daily walk covers it.
struct SheetPeriod {
  Datetime start = 0, end = 0;
};

// YYYY-MM-DD of every day of the period.
std::vector<std::string> period_dates(const SheetPeriod& period);

// Scores the employee on a registered handle; employee and operator id in GBK.
EmployeeSheet score_employee(int32_t handle, const std::string& employee, const std::string& operator_id,
                             const SheetPeriod& period);

// The sheet of an employee (GBK id) scored by one of the engines (report/employee_scorer.h).
EmployeeSheet scored_sheet(const std::string& employee, const EmployeeScore& score, const SheetPeriod& period);

// The sheet of an employee (GBK id) that has no answer, with what went wrong (UTF-8).
EmployeeSheet failed_sheet(std::string_view employee, const SheetPeriod& period, std::string_view failure);

// The period's month sheet, without employees yet.
MonthSheet month_sheet(const SheetPeriod& period);

}  // namespace kq::report
