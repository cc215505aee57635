#include "report/sheet_columns.h"

#include "report/translation.h"

namespace kq::report {

const std::vector<CountColumn>& count_columns() {
  static const std::vector<CountColumn> columns{
      {N_("late"), N_("late"), [](const EmployeeSheet& s) -> int64_t { return s.late; }},
      {N_("early"), N_("early"), [](const EmployeeSheet& s) -> int64_t { return s.early; }},
      {N_("missed"), N_("missed"), [](const EmployeeSheet& s) -> int64_t { return s.missed; }},
      {N_("period_days"), N_("days"), [](const EmployeeSheet& s) -> int64_t { return s.period_days; }},
      {N_("working_days"), N_("workdays"), [](const EmployeeSheet& s) -> int64_t { return s.working_days; }},
      {N_("holidays_on_working_days"), N_("holidays"), [](const EmployeeSheet& s) -> int64_t { return s.holidays_on_working_days; }},
      {N_("days_missing_punches"), N_("missdays"), [](const EmployeeSheet& s) -> int64_t { return s.days_missing_punches; }},
      {N_("late_points"), N_("pts_late"), [](const EmployeeSheet& s) { return points_of(s, "迟到"); }},
      {N_("early_points"), N_("pts_early"), [](const EmployeeSheet& s) { return points_of(s, "早退"); }},
      {N_("missed_points"), N_("pts_missed"), [](const EmployeeSheet& s) { return points_of(s, "未打卡"); }},
  };
  return columns;
}

}  // namespace kq::report
