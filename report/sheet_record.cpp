#include "report/sheet_record.h"

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <type_traits>

namespace kq::report {
namespace {

// Numbers in the machine's own byte order: a record never leaves the machine that wrote it.
template <typename Number>
void put(std::string& out, Number value) {
  static_assert(std::is_arithmetic_v<Number> || std::is_enum_v<Number>);
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void put(std::string& out, const std::string& text) {
  put(out, static_cast<uint32_t>(text.size()));
  out += text;
}

// Reads fields off the front of a record; once a field is cut short every later one fails too.
class Reader {
 public:
  explicit Reader(std::string_view& in) : in_(in) {}

  template <typename Number>
  Number number() {
    Number value{};
    if (!take(sizeof value)) return value;
    std::memcpy(&value, in_.data() - sizeof value, sizeof value);
    return value;
  }

  std::string text() {
    const auto length = number<uint32_t>();
    if (!take(length)) return {};
    return std::string(in_.data() - length, length);
  }

  bool ok() const noexcept { return ok_; }

 private:
  bool take(std::size_t bytes) {
    ok_ = ok_ && bytes <= in_.size();
    if (ok_) in_.remove_prefix(bytes);
    return ok_;
  }

  std::string_view& in_;
  bool ok_ = true;
};

void put_day(std::string& out, const SheetDay& day) {
  put(out, day.date);
  put(out, day.status);
  put(out, day.shift);
  for (const int32_t value : {day.expected, day.actual, day.missing, day.late, day.early}) put(out, value);
}

SheetDay day_from(Reader& in) {
  SheetDay day;
  day.date = in.text();
  day.status = in.number<DayStatus>();
  day.shift = in.text();
  for (int32_t* value : {&day.expected, &day.actual, &day.missing, &day.late, &day.early}) *value = in.number<int32_t>();
  return day;
}

void put_block(std::string& out, const SheetRuleBlock& block) {
  put(out, block.kind);
  put(out, block.count);
  put(out, static_cast<uint8_t>(block.rule.has_value()));
  put(out, block.rule.value_or(0));
  for (const std::string* text : {&block.condition, &block.sign, &block.amount_expression}) put(out, *text);
  put(out, block.amount);
  put(out, block.points);
  put(out, block.score_before);
  put(out, block.score_after);
}

SheetRuleBlock block_from(Reader& in) {
  SheetRuleBlock block;
  block.kind = in.text();
  block.count = in.number<int32_t>();
  const bool applied = in.number<uint8_t>() != 0;
  const auto rule = in.number<int32_t>();
  if (applied) block.rule = rule;
  for (std::string* text : {&block.condition, &block.sign, &block.amount_expression}) *text = in.text();
  block.amount = in.number<int32_t>();
  block.points = in.number<int64_t>();
  block.score_before = in.text();
  block.score_after = in.text();
  return block;
}

bool known_kind(AnswerKind kind) { return kind >= AnswerKind::score && kind <= AnswerKind::failed; }

bool known_status(const SheetDay& day) { return day.status >= DayStatus::not_walked && day.status <= DayStatus::missing; }

}  // namespace

void append_sheet_record(std::string& records, const EmployeeSheet& sheet) {
  for (const std::string* text : {&sheet.id, &sheet.employee, &sheet.answer, &sheet.failure, &sheet.full_score}) put(records, *text);
  put(records, sheet.kind);
  for (const int32_t value : {sheet.late, sheet.early, sheet.missed, sheet.period_days, sheet.working_days,
                              sheet.holidays_on_working_days, sheet.days_missing_punches}) {
    put(records, value);
  }
  put(records, static_cast<uint32_t>(sheet.rules.size()));
  for (const SheetRuleBlock& block : sheet.rules) put_block(records, block);
  put(records, static_cast<uint32_t>(sheet.days.size()));
  for (const SheetDay& day : sheet.days) put_day(records, day);
}

std::optional<EmployeeSheet> take_sheet_record(std::string_view& records) {
  std::string_view rest = records;
  Reader in(rest);
  EmployeeSheet sheet;
  for (std::string* text : {&sheet.id, &sheet.employee, &sheet.answer, &sheet.failure, &sheet.full_score}) *text = in.text();
  sheet.kind = in.number<AnswerKind>();
  for (int32_t* value : {&sheet.late, &sheet.early, &sheet.missed, &sheet.period_days, &sheet.working_days,
                         &sheet.holidays_on_working_days, &sheet.days_missing_punches}) {
    *value = in.number<int32_t>();
  }
  // Each block and day takes at least a few bytes: a count beyond what is left is no record.
  const auto blocks = in.number<uint32_t>();
  for (uint32_t i = 0; in.ok() && i < blocks && !rest.empty(); ++i) sheet.rules.push_back(block_from(in));
  const auto days = in.number<uint32_t>();
  for (uint32_t i = 0; in.ok() && i < days && !rest.empty(); ++i) sheet.days.push_back(day_from(in));
  const bool whole = in.ok() && sheet.rules.size() == blocks && sheet.days.size() == days;
  if (!whole || !known_kind(sheet.kind) ||
      !std::all_of(sheet.days.begin(), sheet.days.end(), known_status)) {
    return std::nullopt;
  }
  records = rest;
  return sheet;
}

}  // namespace kq::report
