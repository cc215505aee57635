// The month sheet: what one scoring run of each employee found, day by day and rule block by
// rule block, as every report of a period shows it (table, CSV, JSON, XLSX, the web page). It is
// built from the record of the run (report/employee_record.h), so its answers are the module's
// answers. Every text in it is in its visible form (report/visible_text.h), UTF-8.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/datetime.h"
#include "report/answer_kind.h"

namespace kq::report {

// The period from its first date to its last, both included, as the daily walk covers it.
struct SheetPeriod {
  Datetime start = 0, end = 0;
};

// What the daily walk made of a day.
enum class DayStatus {
  not_walked,   // the run ended before it (exempt, a day without a shift before it, a refused statement)
  no_shift,     // the day without a shift: the run answered "未排班" here
  holiday,      // a holiday, working day or not
  not_working,  // not a working day of its shift
  complete,     // a counted day with every expected punch
  missing,      // a counted day with punches missing
};

struct SheetDay {
  std::string date;  // YYYY-MM-DD
  DayStatus status = DayStatus::not_walked;
  std::string shift;                 // the day's shift id; empty when not walked
  int32_t expected = 0, actual = 0;  // punches, on counted days only
  int32_t missing = 0;               // the missed punches the day added
  int32_t late = 0, early = 0;       // the day's punches judged late or early

  bool operator==(const SheetDay&) const = default;
};

// A punch of the run: one missing on a counted day, or one checked with its verdict. The sheet
// holds those a clerk looks at first: the missing ones and those judged late or early.
enum class PunchFinding { missing, late, early, on_time, not_checked };

struct SheetPunch {
  std::string date;  // YYYY-MM-DD
  PunchFinding finding = PunchFinding::missing;
  // The punch's category, and its remark (上班, 下班); the missing punches that the day's punches
  // do not name are one entry, with their count and neither. No remark: the run never read it.
  std::optional<std::string> category, remark;
  int32_t count = 1;
  std::string expected;               // the shift's moment, HH:MM or HH:MM:SS; empty when not known
  std::string time;                   // HH:MM:SS of a late or early punch
  std::optional<int64_t> seconds_off;  // how far a late or early punch was from its moment

  bool operator==(const SheetPunch&) const = default;
};

// One rule block (迟到, 早退 or 未打卡) as the run applied it.
struct SheetRuleBlock {
  std::string kind;
  int32_t count = 0;
  std::optional<int32_t> rule;  // the number (from 1, in server order) of the rule applied
  std::string condition;        // the applied rule's condition and amount, with the count put in
  std::string sign, amount_expression;
  int32_t amount = 0;
  int64_t points = 0;  // what the block added (positive) or took away (negative)
  std::string score_before, score_after;

  bool operator==(const SheetRuleBlock&) const = default;
};

struct EmployeeSheet {
  std::string id;  // the employee id's own bytes (GBK); `employee` is its visible form
  std::string employee, answer;
  AnswerKind kind = AnswerKind::failed;
  std::string failure;  // why there is no answer, for the failed kind
  // The counts of the phases that the run reached.
  int32_t late = 0, early = 0, missed = 0;
  int32_t period_days = 0, working_days = 0, holidays_on_working_days = 0, days_missing_punches = 0;
  std::string full_score;
  std::vector<SheetRuleBlock> rules;  // the blocks the run reached, in order
  std::vector<SheetDay> days;         // every day of the period, in order
  std::vector<SheetPunch> punches;    // the punches missing, late or early, day by day

  bool operator==(const EmployeeSheet&) const = default;
};

// What of a sheet a writer reads: all of it, or the answer, the counts and the rule blocks only
// (no days, no punches), which the table and CSV show and which take a fraction of the time.
enum class SheetParts { whole, counts };

class SpoolFile;
struct EmployeeRecord;

// What a month keeps of its employees' records: each of them, for the writers that read the month
// once it is whole, or their number and kinds only, where each record is written as it comes.
enum class KeptRecords { every_record, counts_only };

// The employees of one period, in the report's order. Their records wait in an unnamed temporary
// file rather than in memory, so that a month of any size takes the memory of one sheet; the
// writers read them back one sheet at a time, as often as they need.
class MonthSheet {
 public:
  explicit MonthSheet(const SheetPeriod& period, KeptRecords kept = KeptRecords::every_record);
  ~MonthSheet();
  MonthSheet(MonthSheet&&) noexcept;
  MonthSheet& operator=(MonthSheet&&) noexcept;

  // One employee's record, as take_record has read it. Throws std::runtime_error when the
  // temporary file cannot take it.
  void add(const EmployeeRecord& record);

  const SheetPeriod& period() const noexcept { return period_; }
  const std::string& first_day() const noexcept { return first_day_; }  // YYYY-MM-DD
  const std::string& last_day() const noexcept { return last_day_; }
  std::size_t size() const noexcept { return size_; }
  std::size_t count(AnswerKind kind) const noexcept;

  // Each employee's sheet in order, with its `parts`. Throws std::logic_error for a month that
  // keeps its counts only.
  void for_each(const std::function<void(const EmployeeSheet& sheet)>& visit, SheetParts parts = SheetParts::whole) const;
  // Each employee's record in order, for a writer that reads the run's findings themselves.
  void for_each_record(const std::function<void(const EmployeeRecord& record)>& visit) const;

 private:
  SheetPeriod period_;
  std::string first_day_, last_day_;
  std::unique_ptr<SpoolFile> records_;  // none when the month keeps its counts only
  std::size_t size_ = 0;
  std::array<std::size_t, 5> kinds_{};  // by AnswerKind
};

// not_walked, no_shift, holiday, not_working, complete, missing.
const char* status_word(DayStatus status);

// What a rule block added or took away, by its kind (迟到, 早退, 未打卡); 0 when not applied.
int64_t points_of(const EmployeeSheet& sheet, std::string_view kind);

}  // namespace kq::report
