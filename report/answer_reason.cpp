#include "report/answer_reason.h"

#include <algorithm>

#include <fmt/format.h>

#include "report/reader_dates.h"
#include "report/translation.h"

namespace kq::report {
namespace {

// In JSON the reasons stay English, for the scripts that read them; their messages are in the
// catalog, by which the page reads them back and shows them in the reader's language. A workbook
// writes them in the reader's words.

std::string in_words(const char* english, ReasonWords words) { return words == ReasonWords::reader ? tr(english) : english; }

template <typename... Arguments>
std::string format_in_words(const char* english, ReasonWords words, Arguments&&... arguments) {
  return fmt::format(fmt::runtime(in_words(english, words)), std::forward<Arguments>(arguments)...);
}

// A day of the sheet (YYYY-MM-DD) in the reason's words.
std::string day_in_words(const std::string& date, ReasonWords words) {
  if (words == ReasonWords::english || date.size() != 10) return date;
  return reader_date(std::stoi(date.substr(0, 4)), std::stoi(date.substr(5, 2)), std::stoi(date.substr(8, 2)));
}

}  // namespace

std::string last_phase_reached(const EmployeeSheet& sheet, ReasonWords words) {
  if (!sheet.rules.empty()) return format_in_words(N_("after the rules of {kind}"), words, fmt::arg("kind", sheet.rules.back().kind));
  if (!sheet.full_score.empty()) return in_words(N_("after the full score, reading the rules"), words);
  const bool walked = std::any_of(sheet.days.begin(), sheet.days.end(),
                                  [](const SheetDay& day) { return day.status != DayStatus::not_walked; });
  return in_words(walked ? N_("after the walk of the days, checking the punches or reading the full score")
                         : N_("before the walk of the days"),
                  words);
}

std::string answer_reason(const EmployeeSheet& sheet, ReasonWords words) {
  switch (sheet.kind) {
    case AnswerKind::score: return "";
    case AnswerKind::exempt: return in_words(N_("exempt from clocking: listed in kqgl_mqry (免签人员编号)"), words);
    case AnswerKind::unscheduled: {
      const auto day = std::find_if(sheet.days.begin(), sheet.days.end(),
                                    [](const SheetDay& d) { return d.status == DayStatus::no_shift; });
      if (day == sheet.days.end()) return in_words(N_("a day of the period has no shift"), words);
      return format_in_words(N_("no shift on {date} (kq035 explain says where the walk looked)"), words,
                             fmt::arg("date", day_in_words(day->date, words)));
    }
    case AnswerKind::empty:
      return format_in_words(N_("the server refused a statement {phase}"), words, fmt::arg("phase", last_phase_reached(sheet, words)));
    case AnswerKind::failed: return format_in_words(N_("could not be scored: {reason}"), words, fmt::arg("reason", sheet.failure));
  }
  return "";
}

}  // namespace kq::report
