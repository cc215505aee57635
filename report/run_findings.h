// What a scoring run told its observer, kept in order, to be told again to another observer once
// the run is known to stand. The punches of one category are kept in one order (by time, then
// the other fields) whatever order the server gave them in: rows without ORDER BY come in an
// order that is not part of what a run found, and two ways of reading may get them in two.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "scoring/run_observer.h"

namespace kq::report {

struct FullScore {
  std::string score;
};

struct UnscheduledDay {
  std::string date_key;
};

// One event of a run, as an observer is told it.
using FoundEvent = std::variant<HolidayPeriod, WalkedDay, UnscheduledDay, CheckedPunch, FullScore, RuleBlock>;

// Tells the event to `observer`.
void tell(const HolidayPeriod& period, RunObserver& observer);
void tell(const WalkedDay& day, RunObserver& observer);
void tell(const UnscheduledDay& day, RunObserver& observer);
void tell(const CheckedPunch& punch, RunObserver& observer);
void tell(const FullScore& score, RunObserver& observer);
void tell(const RuleBlock& block, RunObserver& observer);
void tell(const FoundEvent& event, RunObserver& observer);

class RunFindings : public RunObserver {
 public:
  void holiday_period(const HolidayPeriod& period) override { events_.emplace_back(period); }
  void walked_day(const WalkedDay& day) override { events_.emplace_back(day); }
  void unscheduled_day(const std::string& date_key) override { events_.emplace_back(UnscheduledDay{date_key}); }
  void checked_punch(const CheckedPunch& punch) override { events_.emplace_back(punch); }
  void full_score(const std::string& score) override { events_.emplace_back(FullScore{score}); }
  void rule_block(const RuleBlock& block) override { events_.emplace_back(block); }

  // Tells every event, in order, to `observer`.
  void replay(RunObserver& observer) const;

  // Every event with all its fields, one line each: two runs found the same exactly when their
  // descriptions are equal.
  std::string description() const;

  // The counts that the rule blocks score, as the walk and the punch checks found them.
  int32_t late() const;
  int32_t early() const;
  int32_t missed() const;

 private:
  using Event = FoundEvent;
  // The events with each category's punches in their kept order.
  const std::vector<Event>& events() const;

  mutable std::vector<Event> events_;
};

}  // namespace kq::report
