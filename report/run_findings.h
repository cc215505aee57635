// What a scoring run told its observer, written as it is told in the form an employee's record
// holds (report/findings_format.h), to be told again to another observer once the run is known
// to stand. The punches of one category are kept in one order (by time, then the other fields)
// whatever order the server gave them in: rows without ORDER BY come in an order that is not
// part of what a run found, and two ways of reading may get them in two.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/findings_format.h"
#include "scoring/run_observer.h"

namespace kq::report {

class RunFindings : public RunObserver {
 public:
  void holiday_period(const HolidayPeriod& period) override;
  void walked_day(const WalkedDay& day) override;
  void unscheduled_day(const std::string& date_key) override;
  void checked_punch(const CheckedPunch& punch) override;
  void full_score(const std::string& score) override;
  void rule_block(const RuleBlock& block) override;

  // The findings as a record holds them.
  std::string_view bytes() const;

  // Tells every event, in order, to `observer`.
  void replay(RunObserver& observer) const;

  // Every event with all its fields, one line each: two runs found the same exactly when their
  // descriptions are equal.
  std::string description() const;

  // The counts that the rule blocks score, as the walk and the punch checks found them.
  int32_t late() const noexcept { return late_; }
  int32_t early() const noexcept { return early_; }
  int32_t missed() const noexcept { return missed_; }

 private:
  // A punch of the category being checked, its texts in `punch_texts_`.
  struct HeldPunch {
    std::array<uint32_t, 6> offsets{}, sizes{};
    uint8_t verdict = 0;
  };
  std::string_view text_of(const HeldPunch& punch, std::size_t field) const;
  PunchTexts texts_of(const HeldPunch& punch) const;
  // The order in which a category's punches are written.
  bool held_before(const HeldPunch& a, const HeldPunch& b) const;
  // Writes the punches held, in their order.
  void write_held() const;

  mutable FindingsWriter writer_;
  // The punches of the category being checked, held until its last one is told.
  mutable std::vector<HeldPunch> held_;
  mutable std::string punch_texts_;
  mutable std::vector<uint32_t> order_;
  int32_t late_ = 0, early_ = 0, missed_ = 0;
};

}  // namespace kq::report
