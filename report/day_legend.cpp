#include "report/day_legend.h"

namespace kq::report {

const std::vector<LegendEntry>& day_legend() {
  static const std::vector<LegendEntry> legend{
      {CellState::complete, "✓", "✓", 0xC6EFCE, "every expected punch"},
      {CellState::late_or_early, "", "L E", 0xFFEB9C, "every expected punch, with a late (L) or an early (E) one"},
      {CellState::missing, "✗", "✗N", 0xFFC7CE, "N punches missing"},
      {CellState::holiday, "H", "H", 0xBDD7EE, "holiday"},
      {CellState::not_working, "·", "·", 0xE7E6E6, "not a working day of the shift"},
      {CellState::no_shift, "!", "!", 0xC9A0DC, "no shift: the answer is 未排班, the days after it are not walked"},
      {CellState::not_walked, "", "", 0xFFFFFF, "not walked (exempt, after a day without a shift, or no answer)"},
  };
  return legend;
}

const LegendEntry& legend_entry(CellState state) {
  for (const LegendEntry& entry : day_legend()) {
    if (entry.state == state) return entry;
  }
  return day_legend().back();
}

CellState cell_state(const SheetDay& day) {
  switch (day.status) {
    case DayStatus::not_walked: return CellState::not_walked;
    case DayStatus::no_shift: return CellState::no_shift;
    case DayStatus::holiday: return CellState::holiday;
    case DayStatus::not_working: return CellState::not_working;
    case DayStatus::missing: return CellState::missing;
    case DayStatus::complete: break;
  }
  return day.late > 0 || day.early > 0 ? CellState::late_or_early : CellState::complete;
}

std::string day_symbol(const SheetDay& day) {
  const CellState state = cell_state(day);
  std::string symbol = legend_entry(state).symbol;
  if (state == CellState::complete || state == CellState::no_shift || state == CellState::not_walked) return symbol;
  if (state == CellState::missing) symbol += std::to_string(day.missing);
  if (day.late > 0) symbol += "L";
  if (day.early > 0) symbol += "E";
  return symbol;
}

}  // namespace kq::report
