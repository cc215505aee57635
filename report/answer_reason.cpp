#include "report/answer_reason.h"

#include <algorithm>

#include <fmt/format.h>

#include "report/translation.h"

namespace kq::report {

// The reasons stay English, for the scripts that read them; their messages are in the catalog, by
// which the page reads them back and shows them in the reader's language.

std::string last_phase_reached(const EmployeeSheet& sheet) {
  if (!sheet.rules.empty()) return fmt::format(N_("after the rules of {kind}"), fmt::arg("kind", sheet.rules.back().kind));
  if (!sheet.full_score.empty()) return N_("after the full score, reading the rules");
  const bool walked = std::any_of(sheet.days.begin(), sheet.days.end(),
                                  [](const SheetDay& day) { return day.status != DayStatus::not_walked; });
  return walked ? N_("after the walk of the days, checking the punches or reading the full score")
                : N_("before the walk of the days");
}

std::string answer_reason(const EmployeeSheet& sheet) {
  switch (sheet.kind) {
    case AnswerKind::score: return "";
    case AnswerKind::exempt: return N_("exempt from clocking: listed in kqgl_mqry (免签人员编号)");
    case AnswerKind::unscheduled: {
      const auto day = std::find_if(sheet.days.begin(), sheet.days.end(),
                                    [](const SheetDay& d) { return d.status == DayStatus::no_shift; });
      if (day == sheet.days.end()) return N_("a day of the period has no shift");
      return fmt::format(N_("no shift on {date} (kq035 explain says where the walk looked)"), fmt::arg("date", day->date));
    }
    case AnswerKind::empty:
      return fmt::format(N_("the server refused a statement {phase}"), fmt::arg("phase", last_phase_reached(sheet)));
    case AnswerKind::failed: return fmt::format(N_("could not be scored: {reason}"), fmt::arg("reason", sheet.failure));
  }
  return "";
}

}  // namespace kq::report
