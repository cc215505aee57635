#include "report/sheet_builder.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "report/punches_that_matter.h"
#include "report/visible_text.h"

namespace kq::report {
namespace {

std::string date_of(Datetime value) { return datetime_to_text(value).substr(0, 10); }

// The days of the period, none walked yet. A month's sheets all share one period: the last
// period's days are kept, as writing out their dates costs more than the rest of a sheet.
const std::vector<SheetDay>& period_days(const SheetPeriod& period) {
  thread_local std::optional<std::pair<Datetime, Datetime>> kept_period;
  thread_local std::vector<SheetDay> days;
  if (kept_period != std::pair(period.start, period.end)) {
    days.clear();
    for (const std::string& date : period_dates(period)) {
      SheetDay day;
      day.date = date;
      days.push_back(std::move(day));
    }
    kept_period = std::pair(period.start, period.end);
  }
  return days;
}

// The employee (GBK) with every day of the period not walked yet (no days with `parts` counts).
EmployeeSheet unscored_sheet(std::string_view employee, const SheetPeriod& period, SheetParts parts) {
  EmployeeSheet sheet;
  sheet.id = employee;
  sheet.employee = visible_gbk(employee);
  const std::vector<SheetDay>& days = period_days(period);
  if (parts == SheetParts::whole) sheet.days = days;
  sheet.period_days = static_cast<int32_t>(days.size());
  return sheet;
}

DayStatus status_of(const WalkedDay& day) {
  if (day.holiday) return DayStatus::holiday;
  if (!day.working_day) return DayStatus::not_working;
  return day.missed_added > 0 ? DayStatus::missing : DayStatus::complete;
}

int32_t saturated(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

SheetRuleBlock sheet_block(const RuleBlock& block) {
  SheetRuleBlock sheet;
  sheet.kind = visible_gbk(block.kind);
  sheet.count = block.count;
  sheet.score_before = visible_gbk(block.score_before);
  sheet.score_after = visible_gbk(block.score_after);
  if (block.selected < 0) return sheet;
  sheet.rule = block.selected + 1;
  sheet.condition = visible_gbk(block.trials[static_cast<std::size_t>(block.selected)].condition);
  sheet.sign = visible_gbk(block.sign);
  sheet.amount_expression = visible_gbk(block.amount_expression);
  sheet.amount = block.amount;
  sheet.points = sheet.sign == "加" ? int64_t{block.amount} : -int64_t{block.amount};
  return sheet;
}

// Fills the sheet from the run's findings as they come.
class SheetBuilder : public RunObserver {
 public:
  SheetBuilder(EmployeeSheet& sheet, const SheetPeriod& period, SheetParts parts)
      : sheet_(sheet), period_(period), whole_(parts == SheetParts::whole) {}

  void walked_day(const WalkedDay& walked) override {
    missed_ += walked.missed_added;
    sheet_.working_days += walked.working_day ? 1 : 0;
    sheet_.holidays_on_working_days += walked.working_day && walked.holiday ? 1 : 0;
    sheet_.days_missing_punches += walked.missed_added > 0 ? 1 : 0;
    if (!whole_) return;
    punches_.walked_day(walked);
    if (next_day_ >= sheet_.days.size()) return;
    SheetDay& day = sheet_.days[next_day_++];
    day.status = status_of(walked);
    day.shift = visible_gbk(walked.shift_id);
    if (walked.working_day && !walked.holiday) {
      day.expected = walked.expected;
      day.actual = walked.actual;
      day.missing = walked.missed_added;
    }
  }

  void unscheduled_day(const std::string&) override {
    if (next_day_ < sheet_.days.size()) sheet_.days[next_day_].status = DayStatus::no_shift;
  }

  void checked_punch(const CheckedPunch& punch) override {
    if (whole_) punches_.checked_punch(punch);
    if (punch.verdict != PunchVerdict::late && punch.verdict != PunchVerdict::early) return;
    const bool late = punch.verdict == PunchVerdict::late;
    ++(late ? sheet_.late : sheet_.early);
    if (!whole_) return;
    if (SheetDay* day = day_of_punch(punch.punch_time)) ++(late ? day->late : day->early);
  }

  void full_score(const std::string& score) override { sheet_.full_score = visible_gbk(score); }
  void rule_block(const RuleBlock& block) override { sheet_.rules.push_back(sheet_block(block)); }

  void finish() {
    sheet_.missed = saturated(missed_);
    if (whole_) sheet_.punches = punches_.found();
  }

 private:
  SheetDay* day_of_punch(const std::string& punch_time) {
    const std::optional<Datetime> punched = parse_datetime(punch_time);
    if (!punched) return nullptr;
    const int32_t index = calendar_dates_between(period_.start, *punched) - 1;
    if (index < 0 || static_cast<std::size_t>(index) >= sheet_.days.size()) return nullptr;
    return &sheet_.days[static_cast<std::size_t>(index)];
  }

  EmployeeSheet& sheet_;
  const SheetPeriod& period_;
  bool whole_;
  std::size_t next_day_ = 0;
  int64_t missed_ = 0;
  PunchesThatMatter punches_;
};

}  // namespace

std::vector<std::string> period_dates(const SheetPeriod& period) {
  std::vector<std::string> dates;
  const int32_t count = calendar_dates_between(period.start, period.end);
  for (int32_t i = 0; i < count; ++i) dates.push_back(date_of(add_days(period.start, i)));
  return dates;
}

EmployeeSheet sheet_of(const EmployeeRecord& record, const SheetPeriod& period, SheetParts parts) {
  EmployeeSheet sheet = unscored_sheet(record.employee, period, parts);
  if (!record.scored) {
    sheet.failure = visible(record.failure);
    return sheet;
  }
  SheetBuilder builder(sheet, period, parts);
  if (!replay_findings(record.findings, builder, parts == SheetParts::whole ? ToldTexts::all : ToldTexts::scores)) {
    EmployeeSheet unread = unscored_sheet(record.employee, period, parts);
    unread.failure = unreadable_findings;
    return unread;
  }
  sheet.answer = visible_gbk(record.answer);
  builder.finish();
  sheet.kind = classify_answer(sheet.answer);
  return sheet;
}

AnswerKind kind_of(const EmployeeRecord& record) {
  return record.scored ? classify_answer(visible_gbk(record.answer)) : AnswerKind::failed;
}

}  // namespace kq::report
