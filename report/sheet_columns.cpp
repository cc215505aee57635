#include "report/sheet_columns.h"

namespace kq::report {

const std::vector<CountColumn>& count_columns() {
  static const std::vector<CountColumn> columns{
      {"late", "late", [](const EmployeeSheet& s) -> int64_t { return s.late; }},
      {"early", "early", [](const EmployeeSheet& s) -> int64_t { return s.early; }},
      {"missed", "missed", [](const EmployeeSheet& s) -> int64_t { return s.missed; }},
      {"period_days", "days", [](const EmployeeSheet& s) -> int64_t { return s.period_days; }},
      {"working_days", "workdays", [](const EmployeeSheet& s) -> int64_t { return s.working_days; }},
      {"holidays_on_working_days", "holidays", [](const EmployeeSheet& s) -> int64_t { return s.holidays_on_working_days; }},
      {"days_missing_punches", "missdays", [](const EmployeeSheet& s) -> int64_t { return s.days_missing_punches; }},
      {"late_points", "pts_late", [](const EmployeeSheet& s) { return points_of(s, "迟到"); }},
      {"early_points", "pts_early", [](const EmployeeSheet& s) { return points_of(s, "早退"); }},
      {"missed_points", "pts_missed", [](const EmployeeSheet& s) { return points_of(s, "未打卡"); }},
  };
  return columns;
}

}  // namespace kq::report
