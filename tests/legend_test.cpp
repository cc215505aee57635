// The legend's table: one symbol per day state, the symbol a day's cell shows, and the README's
// list of states and kinds, which must be the table itself.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include <fmt/format.h>

#include "report/legend.h"

namespace kq::report {
namespace {

TEST(LegendTest, EveryStateHasASymbolAndAWordOfItsOwn) {
  std::set<std::string> symbols, names, words;
  for (const DayLook& look : day_looks()) {
    EXPECT_TRUE(symbols.insert(look.legend).second) << look.legend;
    EXPECT_TRUE(names.insert(look.name).second) << look.name;
    EXPECT_EQ(&day_look(look.state), &look) << look.name;
  }
  for (const AnswerLook& look : answer_looks()) {
    EXPECT_TRUE(words.insert(look.word).second) << look.word;
    EXPECT_EQ(kind_word(look.kind), std::string(look.word));
  }
}

SheetDay day_of(DayStatus status, int32_t missing, int32_t late, int32_t early) {
  SheetDay day;
  day.status = status;
  day.missing = missing;
  day.late = late;
  day.early = early;
  return day;
}

TEST(LegendTest, ACellShowsItsStatesSymbolThenTheMissingCountThenLateAndEarly) {
  struct Case {
    AnswerKind kind;
    SheetDay day;
    CellState state;
    const char* symbol;
  };
  const Case cases[] = {
      {AnswerKind::score, day_of(DayStatus::complete, 0, 0, 0), CellState::complete, "✓"},
      {AnswerKind::score, day_of(DayStatus::complete, 0, 1, 0), CellState::late_or_early, "L"},
      {AnswerKind::score, day_of(DayStatus::complete, 0, 2, 1), CellState::late_or_early, "LE"},
      {AnswerKind::score, day_of(DayStatus::missing, 2, 0, 0), CellState::missing, "✗2"},
      {AnswerKind::score, day_of(DayStatus::missing, 1, 1, 1), CellState::missing, "✗1LE"},
      {AnswerKind::score, day_of(DayStatus::holiday, 0, 1, 0), CellState::holiday, "HL"},
      {AnswerKind::score, day_of(DayStatus::not_working, 0, 0, 1), CellState::not_working, "·E"},
      {AnswerKind::unscheduled, day_of(DayStatus::no_shift, 0, 0, 0), CellState::no_shift, "?"},
      {AnswerKind::exempt, day_of(DayStatus::not_walked, 0, 0, 0), CellState::not_walked, ""},
      // No answer at all: every day is failed, whatever the run had found of it.
      {AnswerKind::failed, day_of(DayStatus::not_walked, 0, 0, 0), CellState::failed, "!"},
      {AnswerKind::failed, day_of(DayStatus::missing, 3, 1, 0), CellState::failed, "!"},
  };
  for (const Case& c : cases) {
    EmployeeSheet employee;
    employee.kind = c.kind;
    const CellState state = cell_state(employee, c.day);
    EXPECT_EQ(state, c.state) << c.symbol;
    EXPECT_EQ(day_symbol(state, c.day), c.symbol);
  }
}

std::string colour(std::uint32_t rgb) { return fmt::format("`#{:06x}`", rgb); }

TEST(LegendTest, TheReadmeListsTheTableItself) {
  std::ifstream file(std::string(KQ_SOURCE_DIR) + "/README.md");
  std::stringstream readme;
  readme << file.rdbuf();
  std::string days = "| day | state | colour | meaning |\n|---|---|---|---|\n";
  for (const DayLook& look : day_looks()) {
    const std::string symbol = *look.legend == '\0' ? "(blank)" : fmt::format("`{}`", look.legend);
    days += fmt::format("| {} | `{}` | {} | {} |\n", symbol, look.name, colour(look.colour), look.meaning);
  }
  std::string answers = "| answer | colour | meaning |\n|---|---|---|\n";
  for (const AnswerLook& look : answer_looks()) {
    answers += fmt::format("| `{}` | {} | {} |\n", look.word, colour(look.colour), look.meaning);
  }
  EXPECT_NE(readme.str().find(days), std::string::npos) << days;
  EXPECT_NE(readme.str().find(answers), std::string::npos) << answers;
}

}  // namespace
}  // namespace kq::report
