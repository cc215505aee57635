#include "report/month_sheet.h"

#include <array>
#include <stdexcept>
#include <utility>

#include "report/sheet_record.h"
#include "report/spool_file.h"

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

MonthSheet::MonthSheet(std::string first_day, std::string last_day)
    : first_day_(std::move(first_day)), last_day_(std::move(last_day)), sheets_(std::make_unique<SpoolFile>()) {}

MonthSheet::~MonthSheet() = default;
MonthSheet::MonthSheet(MonthSheet&&) noexcept = default;
MonthSheet& MonthSheet::operator=(MonthSheet&&) noexcept = default;

void MonthSheet::add(const EmployeeSheet& sheet) {
  std::string record;
  append_sheet_record(record, sheet);
  sheets_->append(record);
  ++size_;
  ++kinds_.at(static_cast<std::size_t>(sheet.kind));
}

std::size_t MonthSheet::count(AnswerKind kind) const noexcept { return kinds_[static_cast<std::size_t>(kind)]; }

void MonthSheet::for_each(const std::function<void(const EmployeeSheet&)>& visit) const {
  sheets_->for_each([&visit](std::string_view record) {
    const std::optional<EmployeeSheet> sheet = take_sheet_record(record);
    if (!sheet) throw std::runtime_error("the report's temporary file was changed while it was written");
    visit(*sheet);
  });
}

int64_t points_of(const EmployeeSheet& sheet, std::string_view kind) {
  for (const SheetRuleBlock& block : sheet.rules) {
    if (block.kind == kind) return block.points;
  }
  return 0;
}

}  // namespace kq::report
