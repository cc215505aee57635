#include "report/month_sheet.h"

#include <array>
#include <utility>

namespace kq::report {
namespace {

constexpr std::array<std::pair<DayStatus, const char*>, 6> status_words{{{DayStatus::not_walked, "not_walked"},
                                                                          {DayStatus::no_shift, "no_shift"},
                                                                          {DayStatus::holiday, "holiday"},
                                                                          {DayStatus::not_working, "not_working"},
                                                                          {DayStatus::complete, "complete"},
                                                                          {DayStatus::missing, "missing"}}};

}  // namespace

const char* status_word(DayStatus status) {
  for (const auto& [value, word] : status_words) {
    if (value == status) return word;
  }
  return "";
}

std::optional<DayStatus> status_of_word(std::string_view word) {
  for (const auto& [value, known] : status_words) {
    if (word == known) return value;
  }
  return std::nullopt;
}

int64_t points_of(const EmployeeSheet& sheet, std::string_view kind) {
  for (const SheetRuleBlock& block : sheet.rules) {
    if (block.kind == kind) return block.points;
  }
  return 0;
}

}  // namespace kq::report
