#include "report/run_findings.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace kq::report {
namespace {

template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

auto punch_key(const CheckedPunch& p) {
  return std::tie(p.punch_time, p.shift_id, p.punch_category, p.remark, p.expected_moment, p.verdict);
}

bool punch_before(const CheckedPunch& a, const CheckedPunch& b) { return punch_key(a) < punch_key(b); }

}  // namespace

const std::vector<RunFindings::Event>& RunFindings::events() const {
  for (auto first = events_.begin(); first != events_.end();) {
    const auto* punch = std::get_if<CheckedPunch>(&*first);
    const auto last = std::find_if(first, events_.end(), [punch](const Event& event) {
      const auto* other = std::get_if<CheckedPunch>(&event);
      return punch == nullptr || other == nullptr || other->walked_category != punch->walked_category;
    });
    const auto order = [](const Event& a, const Event& b) { return punch_before(std::get<CheckedPunch>(a), std::get<CheckedPunch>(b)); };
    if (punch != nullptr && !std::is_sorted(first, last, order)) std::sort(first, last, order);
    first = punch == nullptr ? first + 1 : last;
  }
  return events_;
}

void tell(const HolidayPeriod& period, RunObserver& observer) { observer.holiday_period(period); }
void tell(const WalkedDay& day, RunObserver& observer) { observer.walked_day(day); }
void tell(const UnscheduledDay& day, RunObserver& observer) { observer.unscheduled_day(day.date_key); }
void tell(const CheckedPunch& punch, RunObserver& observer) { observer.checked_punch(punch); }
void tell(const FullScore& score, RunObserver& observer) { observer.full_score(score.score); }
void tell(const RuleBlock& block, RunObserver& observer) { observer.rule_block(block); }

void tell(const FoundEvent& event, RunObserver& observer) {
  std::visit([&observer](const auto& found) { tell(found, observer); }, event);
}

void RunFindings::replay(RunObserver& observer) const {
  for (const auto& event : events()) tell(event, observer);
}

std::string RunFindings::description() const {
  std::string text;
  auto line = [&text](std::initializer_list<std::string> fields) {
    for (const std::string& field : fields) text += field + "\t";
    text += "\n";
  };
  auto number = [](auto value) { return std::to_string(value); };
  for (const auto& event : events()) {
    std::visit(Overloaded{
                   [&](const HolidayPeriod& p) { line({"holiday", p.start_text, p.end_text, number(p.day_count)}); },
                   [&](const WalkedDay& d) {
                     line({"day", d.date_key, d.shift_id, d.workdays, d.shift_content, number(d.working_day),
                           number(d.holiday), number(d.expected), number(d.actual), number(d.missed_added)});
                   },
                   [&](const UnscheduledDay& d) { line({"unscheduled", d.date_key}); },
                   [&](const CheckedPunch& p) {
                     line({"punch", p.walked_category, p.shift_id, p.punch_category, p.punch_time, p.remark,
                           p.expected_moment, number(static_cast<int>(p.verdict))});
                   },
                   [&](const FullScore& f) { line({"full score", f.score}); },
                   [&](const RuleBlock& b) {
                     line({"rules", b.kind, number(b.count), number(b.selected), b.sign, b.amount_expression,
                           number(b.amount), b.score_before, b.score_after});
                     for (const RuleTrial& trial : b.trials) line({"trial", trial.condition, number(trial.value)});
                   }},
               event);
  }
  return text;
}

int32_t RunFindings::late() const {
  return static_cast<int32_t>(std::count_if(events_.begin(), events_.end(), [](const auto& event) {
    const auto* punch = std::get_if<CheckedPunch>(&event);
    return punch != nullptr && punch->verdict == PunchVerdict::late;
  }));
}

int32_t RunFindings::early() const {
  return static_cast<int32_t>(std::count_if(events_.begin(), events_.end(), [](const auto& event) {
    const auto* punch = std::get_if<CheckedPunch>(&event);
    return punch != nullptr && punch->verdict == PunchVerdict::early;
  }));
}

int32_t RunFindings::missed() const {
  int64_t missed = 0;
  for (const auto& event : events_) {
    if (const auto* day = std::get_if<WalkedDay>(&event)) {
      missed = std::min<int64_t>(missed + day->missed_added, std::numeric_limits<int32_t>::max());
    }
  }
  return static_cast<int32_t>(missed);
}

}  // namespace kq::report
