#include "report/answer_reason.h"

#include <algorithm>

namespace kq::report {

std::string last_phase_reached(const EmployeeSheet& sheet) {
  if (!sheet.rules.empty()) return "after the rules of " + sheet.rules.back().kind;
  if (!sheet.full_score.empty()) return "after the full score, reading the rules";
  const bool walked = std::any_of(sheet.days.begin(), sheet.days.end(),
                                  [](const SheetDay& day) { return day.status != DayStatus::not_walked; });
  return walked ? "after the walk of the days, checking the punches or reading the full score"
                : "before the walk of the days";
}

std::string answer_reason(const EmployeeSheet& sheet) {
  switch (sheet.kind) {
    case AnswerKind::score: return "";
    case AnswerKind::exempt: return "exempt from clocking: listed in kqgl_mqry (免签人员编号)";
    case AnswerKind::unscheduled: {
      const auto day = std::find_if(sheet.days.begin(), sheet.days.end(),
                                    [](const SheetDay& d) { return d.status == DayStatus::no_shift; });
      if (day == sheet.days.end()) return "a day of the period has no shift";
      return "no shift on " + day->date + " (kq035 explain says where the walk looked)";
    }
    case AnswerKind::empty: return "the server refused a statement " + last_phase_reached(sheet);
    case AnswerKind::failed: return "could not be scored: " + sheet.failure;
  }
  return "";
}

}  // namespace kq::report
