/*
 * Counts the records of a period's employees and, when asked to, spools their bytes to a temporary
 * file. Writers read them back in the order they were added: each record is decoded anew, turned
 * into a sheet if the writer wants one, and handed to the visitor. A month that keeps counts only
 * has no spool, and reading it back throws.
 */
#include "report/month_sheet.h"

#include <array>
#include <stdexcept>
#include <utility>

#include "report/employee_record.h"
#include "report/sheet_builder.h"
#include "report/spool_file.h"
#include "report/translation.h"

namespace kq::report {
namespace {

constexpr std::array<std::pair<DayStatus, const char*>, 6> status_words{{{DayStatus::not_walked, "not_walked"},
                                                                          {DayStatus::no_shift, "no_shift"},
                                                                          {DayStatus::holiday, "holiday"},
                                                                          {DayStatus::not_working, "not_working"},
                                                                          {DayStatus::complete, "complete"},
                                                                          {DayStatus::missing, "missing"}}};

// The first ten characters of the text are the date, YYYY-MM-DD.
std::string date_of(Datetime value) { return datetime_to_text(value).substr(0, 10); }

}  // namespace

const char* status_word(DayStatus status) {
  for (const auto& [value, word] : status_words) {
    if (value == status) return word;
  }
  return "";
}

MonthSheet::MonthSheet(const SheetPeriod& period, KeptRecords kept)
    : period_(period), first_day_(date_of(period.start)), last_day_(date_of(period.end)),
      records_(kept == KeptRecords::every_record ? std::make_unique<SpoolFile>() : nullptr) {}

// Defaulted here and not in the header, where SpoolFile is only declared: unique_ptr needs the
// complete type to destroy it.
MonthSheet::~MonthSheet() = default;
MonthSheet::MonthSheet(MonthSheet&&) noexcept = default;
MonthSheet& MonthSheet::operator=(MonthSheet&&) noexcept = default;

void MonthSheet::add(const EmployeeRecord& record) {
  // Comes before the counting, so that a record the file did not take is not counted.
  if (records_) records_->append(record.bytes);
  ++size_;
  ++kinds_.at(static_cast<std::size_t>(kind_of(record)));
}

std::size_t MonthSheet::count(AnswerKind kind) const noexcept { return kinds_[static_cast<std::size_t>(kind)]; }

void MonthSheet::for_each(const std::function<void(const EmployeeSheet&)>& visit, SheetParts parts) const {
  for_each_record([this, &visit, parts](const EmployeeRecord& record) { visit(sheet_of(record, period_, parts)); });
}

void MonthSheet::for_each_record(const std::function<void(const EmployeeRecord&)>& visit) const {
  if (!records_) throw std::logic_error("the month kept the counts of its records only");
  records_->for_each([&visit](std::string_view bytes) {
    // The record lives only for this call of the visitor, which must copy whatever it wants to
    // keep.
    const std::optional<EmployeeRecord> record = take_kept_record(bytes);
    if (!record) throw std::runtime_error(tr("the report's temporary file was changed while it was written"));
    visit(*record);
  });
}

int64_t points_of(const EmployeeSheet& sheet, std::string_view kind) {
  for (const SheetRuleBlock& block : sheet.rules) {
    // The first block of the kind decides. A result of 0 can mean a block that changed nothing or
    // no such block.
    if (block.kind == kind) return block.points;
  }
  return 0;
}

}  // namespace kq::report
