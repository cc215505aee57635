// What an answer's kind and a day's state look like wherever a person reads them (the terminal
// table, the workbook's grid and legend, the page, the README): one word or symbol, one colour
// and one meaning each, so that a state reads the same in every output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report/answer_kind.h"
#include "report/month_sheet.h"

namespace kq::report {

enum class CellState { complete, late_or_early, missing, holiday, not_working, no_shift, not_walked, failed };

struct DayLook {
  CellState state;
  const char* name;       // "late_or_early": how the page names the state
  const char* symbol;     // what a day's cell starts with
  const char* legend;     // the symbol as a legend shows it
  std::uint32_t colour;   // RGB
  const char* meaning;    // English, a message of the catalog (tr() gives the reader's)
  bool counts_missing;    // the number of missing punches follows the symbol
  bool marks_late_early;  // then "L" for a late punch and "E" for an early one
};

struct AnswerLook {
  AnswerKind kind;
  const char* word;  // the kind as every output names it
  std::uint32_t colour;
  const char* meaning;    // English, a message of the catalog (tr() gives the reader's)
};

// Every day state and every answer kind, in the order a legend lists them.
const std::vector<DayLook>& day_looks();
const std::vector<AnswerLook>& answer_looks();
const DayLook& day_look(CellState state);
const AnswerLook& answer_look(AnswerKind kind);

// A day of an employee that got no answer at all is failed, whatever the day held.
CellState cell_state(const EmployeeSheet& employee, const SheetDay& day);

// The state's symbol, the number of missing punches, then "L" and "E": "✓", "✗2", "L", "✗1LE",
// "HL", "·", "?", "!", "".
std::string day_symbol(CellState state, const SheetDay& day);

// The tables as the page reads them: {"days": [...], "answers": [...]}, colours as "#rrggbb".
std::string looks_json();
// The colours as the page's style: a custom property --day-NAME and --kind-WORD for each, the
// class s-NAME of a day's cell and kind-WORD of a chart's bar.
std::string looks_css();

}  // namespace kq::report
