// What a scoring run found, phase by phase, for a caller that explains a score. The exported
// routines run without an observer; the explanation comes from the very same code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kq {

struct HolidayPeriod {
  std::string start_text, end_text;
  int32_t day_count = 0;  // days listed; 0 or less adds none
};

struct WalkedDay {
  std::string date_key;
  std::string shift_id, workdays, shift_content;
  bool working_day = false;
  bool holiday = false;
  int32_t expected = 0, actual = 0;  // only on a counted day: a working day that is no holiday
  int32_t missed_added = 0;
};

enum class PunchVerdict { late, early, on_time, not_checked };

struct CheckedPunch {
  std::string walked_category;
  std::string shift_id, punch_category, punch_time;
  std::string remark;
  std::string expected_moment;  // empty when the punch has no usable expected moment
  PunchVerdict verdict = PunchVerdict::not_checked;
};

struct RuleTrial {
  std::string condition;  // with the count put in
  int32_t value = 0;
};

struct RuleBlock {
  std::string kind;
  int32_t count = 0;
  std::vector<RuleTrial> trials{};
  int selected = -1;  // index into trials, -1 when no rule held
  std::string sign{}, amount_expression{};
  int32_t amount = 0;
  std::string score_before, score_after;
};

class RunObserver {
 public:
  virtual ~RunObserver() = default;
  virtual void holiday_period(const HolidayPeriod&) {}
  virtual void walked_day(const WalkedDay&) {}
  // The date key of the day that had no shift: the run answers "未排班" and walks no further.
  virtual void unscheduled_day(const std::string&) {}
  virtual void checked_punch(const CheckedPunch&) {}
  virtual void full_score(const std::string&) {}
  virtual void rule_block(const RuleBlock&) {}
};

}  // namespace kq
