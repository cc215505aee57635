#include "report/run_record.h"

#include <algorithm>
#include <limits>

namespace kq::report {
namespace {

template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace

void RunRecord::replay(RunObserver& observer) const {
  for (const auto& event : events_) {
    std::visit(Overloaded{[&](const HolidayPeriod& period) { observer.holiday_period(period); },
                          [&](const WalkedDay& day) { observer.walked_day(day); },
                          [&](const CheckedPunch& punch) { observer.checked_punch(punch); },
                          [&](const FullScore& score) { observer.full_score(score.score); },
                          [&](const RuleBlock& block) { observer.rule_block(block); }},
               event);
  }
}

int32_t RunRecord::late() const {
  return static_cast<int32_t>(std::count_if(events_.begin(), events_.end(), [](const auto& event) {
    const auto* punch = std::get_if<CheckedPunch>(&event);
    return punch != nullptr && punch->verdict == PunchVerdict::late;
  }));
}

int32_t RunRecord::early() const {
  return static_cast<int32_t>(std::count_if(events_.begin(), events_.end(), [](const auto& event) {
    const auto* punch = std::get_if<CheckedPunch>(&event);
    return punch != nullptr && punch->verdict == PunchVerdict::early;
  }));
}

int32_t RunRecord::missed() const {
  int64_t missed = 0;
  for (const auto& event : events_) {
    if (const auto* day = std::get_if<WalkedDay>(&event)) {
      missed = std::min<int64_t>(missed + day->missed_added, std::numeric_limits<int32_t>::max());
    }
  }
  return static_cast<int32_t>(missed);
}

}  // namespace kq::report
