/*
 * Keeps two fixed tables, one row per day state and one per answer kind, and derives from them
 * what the outputs show. A day is first reduced to a state by cell_state; day_symbol then finds
 * that state's row and adds the count and letters its flags ask for. The JSON and CSS writers walk
 * the same tables, so a new row or colour reaches both without another change. The tables are
 * static and constant, so the references handed out stay valid.
 */
#include "report/legend.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "report/translation.h"

namespace kq::report {

// The order of the rows is the order of the legend, and the failed row has to stay last, because
// look_of falls back to the last row. The two flags drive day_symbol: a state with both of them
// false shows its bare symbol, whatever the day's counts are.
const std::vector<DayLook>& day_looks() {
  // TRANSLATORS: the meanings of the day cells' symbols, as the workbook's legend shows them.
  static const std::vector<DayLook> looks{
      {CellState::complete, "complete", "✓", "✓", 0xC6EFCE, N_("every expected punch"), false, false},
      {CellState::late_or_early, "late_or_early", "", "L E", 0xFFEB9C,
       N_("a late (L) or an early (E) punch; after ✗N, H or · on such a day too"), false, true},
      {CellState::missing, "missing", "✗", "✗N", 0xFFC7CE, N_("N punches missing"), true, true},
      {CellState::holiday, "holiday", "H", "H", 0xBDD7EE, N_("holiday"), false, true},
      {CellState::not_working, "not_working", "·", "·", 0xE7E6E6, N_("not a working day of the shift"), false, true},
      {CellState::no_shift, "no_shift", "?", "?", 0xC9A0DC,
       N_("no shift: the answer is 未排班, the days after it are not walked"), false, false},
      {CellState::not_walked, "not_walked", "", "", 0xFFFFFF,
       N_("not walked (exempt, after a day without a shift, or after the run ended)"), false, false},
      {CellState::failed, "failed", "!", "!", 0xF29A9A, N_("the employee could not be scored: no answer"), false, false},
  };
  return looks;
}

// The word is more than a label: looks_css builds a property name and a class name from it, so it
// must stay a valid part of a CSS name, without blanks. Here too the failed row stays last for
// look_of.
const std::vector<AnswerLook>& answer_looks() {
  static const std::vector<AnswerLook> looks{
      // TRANSLATORS: the kinds of answer, as the table shows them (JSON keeps the English words).
      {AnswerKind::score, N_("score"), 0x5B8ED6, N_("the attendance score")},
      {AnswerKind::exempt, N_("exempt"), 0x8BB174, N_("the employee is exempt from clocking: no score")},
      {AnswerKind::unscheduled, N_("unscheduled"), 0xA77FC9, N_("a day of the period has no shift: no score")},
      {AnswerKind::empty, N_("empty"), 0xC96464, N_("no score: the server refused a statement or the connection was lost")},
      {AnswerKind::failed, N_("failed"), 0xC96464, N_("no answer: the tool could not score the employee")},
  };
  return looks;
}

namespace {

// The entry whose key is `value`; the last one (failed) for a value that has none.
template <typename Look, typename Key>
const Look& look_of(const std::vector<Look>& looks, Key Look::*key, Key value) {
  for (const Look& look : looks) {
    if (look.*key == value) return look;
  }
  // The table must not be empty, or back() has nothing to refer to.
  return looks.back();
}

}  // namespace

const DayLook& day_look(CellState state) { return look_of(day_looks(), &DayLook::state, state); }

const AnswerLook& answer_look(AnswerKind kind) { return look_of(answer_looks(), &AnswerLook::kind, kind); }

CellState cell_state(const EmployeeSheet& employee, const SheetDay& day) {
  // Tested before the day's status, because a SheetDay starts as not_walked and would otherwise
  // show as an empty cell instead of "!".
  if (employee.kind == AnswerKind::failed) return CellState::failed;
  switch (day.status) {
    case DayStatus::not_walked: return CellState::not_walked;
    case DayStatus::no_shift: return CellState::no_shift;
    case DayStatus::holiday: return CellState::holiday;
    case DayStatus::not_working: return CellState::not_working;
    case DayStatus::missing: return CellState::missing;
    // Only a complete day goes on to the test for late and early punches. A day with 1 punch
    // missing and 1 late has already returned missing; its lateness still shows, since day_symbol
    // adds "L" to that state as well.
    case DayStatus::complete: break;
  }
  return day.late > 0 || day.early > 0 ? CellState::late_or_early : CellState::complete;
}

std::string day_symbol(CellState state, const SheetDay& day) {
  const DayLook& look = day_look(state);
  std::string symbol = look.symbol;
  // With missing = 2, late = 1 and early = 0, the state missing gives "✗", then "✗2", then "✗2L".
  // The state late_or_early has no symbol of its own, so its text is just the letters.
  if (look.counts_missing) symbol += std::to_string(day.missing);
  if (look.marks_late_early && day.late > 0) symbol += "L";
  if (look.marks_late_early && day.early > 0) symbol += "E";
  return symbol;
}

namespace {

// Padded to six digits, since a shorter number would be another CSS colour or none: 0x00FF00
// becomes "#00ff00".
std::string css_colour(std::uint32_t colour) { return fmt::format("#{:06x}", colour); }

}  // namespace

std::string looks_json() {
  nlohmann::ordered_json days = nlohmann::ordered_json::array(), answers = nlohmann::ordered_json::array();
  for (const DayLook& look : day_looks()) {
    // The nested braces become one object, because each inner pair starts with a string;
    // ordered_json keeps the members in the order written here.
    days.push_back({{"name", look.name},
                    {"symbol", look.symbol},
                    {"legend", look.legend},
                    {"colour", css_colour(look.colour)},
                    {"meaning", look.meaning},
                    {"counts_missing", look.counts_missing},
                    {"marks_late_early", look.marks_late_early}});
  }
  for (const AnswerLook& look : answer_looks()) {
    answers.push_back({{"word", look.word}, {"colour", css_colour(look.colour)}, {"meaning", look.meaning}});
  }
  return nlohmann::ordered_json{{"days", days}, {"answers", answers}}.dump();
}

std::string looks_css() {
  std::string properties, classes;
  for (const DayLook& look : day_looks()) {
    properties += fmt::format(" --day-{}: {};", look.name, css_colour(look.colour));
    // Doubled braces are fmt's way to write one brace. The row complete gives the property
    // "--day-complete: #c6efce;" and the class ".s-complete { background: var(--day-complete); }",
    // so the colour itself is written once.
    classes += fmt::format(".s-{0} {{ background: var(--day-{0}); }}\n", look.name);
  }
  for (const AnswerLook& look : answer_looks()) {
    properties += fmt::format(" --kind-{}: {};", look.word, css_colour(look.colour));
    classes += fmt::format(".bar-fill.kind-{0} {{ background: var(--kind-{0}); }}\n", look.word);
  }
  return ":root {" + properties + " }\n" + classes;
}

}  // namespace kq::report
