// How a day of the month sheet looks in a grid (the XLSX grid, the web page): one state per day,
// each with its symbol, its fill color and what it means, so that the states are told apart by
// the symbol as well as by the color.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report/month_sheet.h"

namespace kq::report {

enum class CellState { complete, late_or_early, missing, holiday, not_working, no_shift, not_walked };

struct LegendEntry {
  CellState state;
  const char* symbol;  // "✗" is followed by the number of missing punches
  const char* legend;  // the symbol as the legend shows it
  std::uint32_t fill;  // RGB
  const char* meaning;
};

// Every state, in the order a legend lists them.
const std::vector<LegendEntry>& day_legend();
const LegendEntry& legend_entry(CellState state);

CellState cell_state(const SheetDay& day);

// The state's symbol, the number of missing punches after "✗", then "L" for a late punch and "E"
// for an early one: "✓", "✗2", "L", "✗1LE", "H", "·L", "!", "".
std::string day_symbol(const SheetDay& day);

}  // namespace kq::report
