#include "report/run_findings.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace kq::report {
namespace {

// The order of a category's punches: by time, then shift, category, remark, expected moment and
// verdict.
constexpr std::size_t ordered_fields[] = {time_field, 1, 2, 4, 5};

// Each event on a line of its fields, tab after each.
class Describer : public RunObserver {
 public:
  void holiday_period(const HolidayPeriod& p) override { line({p.start_text, p.end_text, number(p.day_count)}, "holiday"); }
  void walked_day(const WalkedDay& d) override {
    line({d.date_key, d.shift_id, d.workdays, d.shift_content, number(d.working_day), number(d.holiday),
          number(d.expected), number(d.actual), number(d.missed_added)},
         "day");
  }
  void unscheduled_day(const std::string& date_key) override { line({date_key}, "unscheduled"); }
  void checked_punch(const CheckedPunch& p) override {
    line({p.walked_category, p.shift_id, p.punch_category, p.punch_time, p.remark, p.expected_moment,
          number(static_cast<int>(p.verdict))},
         "punch");
  }
  void full_score(const std::string& score) override { line({score}, "full score"); }
  void rule_block(const RuleBlock& b) override {
    line({b.kind, number(b.count), number(b.selected), b.sign, b.amount_expression, number(b.amount), b.score_before,
          b.score_after},
         "rules");
    for (const RuleTrial& trial : b.trials) line({trial.condition, number(trial.value)}, "trial");
  }

  std::string text;

 private:
  template <typename Number>
  static std::string number(Number value) {
    return std::to_string(value);
  }
  void line(std::initializer_list<std::string> fields, const char* what) {
    text += what;
    text += '\t';
    for (const std::string& field : fields) text += field + "\t";
    text += "\n";
  }
};

}  // namespace

void RunFindings::holiday_period(const HolidayPeriod& period) {
  write_held();
  writer_.holiday_period(period);
}

void RunFindings::walked_day(const WalkedDay& day) {
  write_held();
  writer_.walked_day(day);
  missed_ = static_cast<int32_t>(std::min<int64_t>(int64_t{missed_} + day.missed_added, std::numeric_limits<int32_t>::max()));
}

void RunFindings::unscheduled_day(const std::string& date_key) {
  write_held();
  writer_.unscheduled_day(date_key);
}

void RunFindings::checked_punch(const CheckedPunch& punch) {
  if (!held_.empty()) {
    const HeldPunch& first = held_.front();
    if (text_of(first, 0) != punch.walked_category) write_held();
  }
  HeldPunch held;
  const std::string* fields[] = {&punch.walked_category, &punch.shift_id, &punch.punch_category,
                                 &punch.punch_time,      &punch.remark,   &punch.expected_moment};
  for (std::size_t i = 0; i < held.offsets.size(); ++i) {
    held.offsets[i] = static_cast<uint32_t>(punch_texts_.size());
    held.sizes[i] = static_cast<uint32_t>(fields[i]->size());
    punch_texts_ += *fields[i];
  }
  held.verdict = static_cast<uint8_t>(punch.verdict);
  held_.push_back(held);
  late_ += punch.verdict == PunchVerdict::late ? 1 : 0;
  early_ += punch.verdict == PunchVerdict::early ? 1 : 0;
}

void RunFindings::full_score(const std::string& score) {
  write_held();
  writer_.full_score(score);
}

void RunFindings::rule_block(const RuleBlock& block) {
  write_held();
  writer_.rule_block(block);
}

std::string_view RunFindings::text_of(const HeldPunch& punch, std::size_t field) const {
  return std::string_view(punch_texts_).substr(punch.offsets[field], punch.sizes[field]);
}

PunchTexts RunFindings::texts_of(const HeldPunch& punch) const {
  PunchTexts texts;
  for (std::size_t i = 0; i < texts.texts.size(); ++i) texts.texts[i] = text_of(punch, i);
  texts.verdict = punch.verdict;
  return texts;
}

bool RunFindings::held_before(const HeldPunch& a, const HeldPunch& b) const {
  for (const std::size_t field : ordered_fields) {
    const int order = text_of(a, field).compare(text_of(b, field));
    if (order != 0) return order < 0;
  }
  return a.verdict < b.verdict;
}

void RunFindings::write_held() const {
  if (held_.empty()) return;
  order_.resize(held_.size());
  std::iota(order_.begin(), order_.end(), uint32_t{0});
  const auto before = [this](uint32_t a, uint32_t b) { return held_before(held_[a], held_[b]); };
  if (!std::is_sorted(order_.begin(), order_.end(), before)) std::stable_sort(order_.begin(), order_.end(), before);
  for (const uint32_t at : order_) writer_.checked_punch(texts_of(held_[at]));
  held_.clear();
  punch_texts_.clear();
}

std::string_view RunFindings::bytes() const {
  write_held();
  return writer_.bytes();
}

void RunFindings::replay(RunObserver& observer) const { read_findings(bytes(), observer); }

std::string RunFindings::description() const {
  Describer describer;
  read_findings(bytes(), describer);
  return describer.text;
}

}  // namespace kq::report
