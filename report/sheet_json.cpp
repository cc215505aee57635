#include "report/sheet_json.h"

#include <optional>

#include "report/answer_reason.h"
#include "report/employee_key.h"
#include "report/json_text.h"
#include "report/punches_that_matter.h"

namespace kq::report {
namespace {

void append_day(std::string& out, const SheetDay& day) {
  JsonObjectWriter(out)
      .text("date", day.date)
      .text("status", status_word(day.status))
      .text("shift", day.shift)
      .number("expected", day.expected)
      .number("actual", day.actual)
      .number("missing", day.missing)
      .number("late", day.late)
      .number("early", day.early);
}

void append_block(std::string& out, const SheetRuleBlock& block) {
  JsonObjectWriter object(out);
  object.text("kind", block.kind).number("count", block.count);
  if (block.rule) {
    object.number("rule", *block.rule);
  } else {
    object.null("rule");
  }
  object.text("condition", block.condition)
      .text("sign", block.sign)
      .text("amount_expression", block.amount_expression)
      .number("amount", block.amount)
      .number("points", block.points)
      .text("score_before", block.score_before)
      .text("score_after", block.score_after);
}

void text_or_null(JsonObjectWriter& object, std::string_view key, const std::optional<std::string>& text) {
  if (text) {
    object.text(key, *text);
  } else {
    object.null(key);
  }
}

// An empty text is written as null.
void text_unless_empty(JsonObjectWriter& object, std::string_view key, const std::string& text) {
  if (text.empty()) {
    object.null(key);
  } else {
    object.text(key, text);
  }
}

// As punch_json dumps it; the minutes off are a fraction, which the library writes as it writes
// every number.
void append_punch(std::string& out, const SheetPunch& punch) {
  JsonObjectWriter object(out);
  object.text("date", punch.date).text("verdict", finding_word(punch.finding)).number("count", punch.count);
  text_or_null(object, "category", punch.category);
  text_or_null(object, "remark", punch.remark);
  text_unless_empty(object, "expected", punch.expected);
  text_unless_empty(object, "time", punch.time);
  if (!punch.seconds_off) {
    object.null("minutes_off").null("seconds_off");
    return;
  }
  object.key("minutes_off") += nlohmann::json(minutes_off(*punch.seconds_off)).dump();
  object.number("seconds_off", *punch.seconds_off);
}

template <typename Item>
void append_array(std::string& out, const std::vector<Item>& items, void (*append_item)(std::string&, const Item&)) {
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i != 0) out += ',';
    append_item(out, items[i]);
  }
  out += ']';
}

}  // namespace

std::string employee_json_line(const EmployeeSheet& sheet) {
  std::string line;
  line.reserve(256 + 128 * sheet.days.size());
  {
    JsonObjectWriter employee(line);
    employee.text("employee", sheet.employee)
        .text("key", key_of_employee(sheet.id))
        .text("answer", sheet.answer)
        .text("status", kind_word(sheet.kind))
        .text("reason", answer_reason(sheet))
        .number("late", sheet.late)
        .number("early", sheet.early)
        .number("missed", sheet.missed)
        .number("period_days", sheet.period_days)
        .number("working_days", sheet.working_days)
        .number("holidays_on_working_days", sheet.holidays_on_working_days)
        .number("days_missing_punches", sheet.days_missing_punches)
        .text("full_score", sheet.full_score);
    append_array(employee.key("rules"), sheet.rules, append_block);
    append_array(employee.key("days"), sheet.days, append_day);
    append_array(employee.key("punches_that_matter"), sheet.punches, append_punch);
    if (sheet.kind == AnswerKind::failed) employee.text("failure", sheet.failure);
  }
  return line;
}

MonthJsonWriter::MonthJsonWriter(TextSink out) : out_(std::move(out)) {}

void MonthJsonWriter::add(std::string_view employee_line) {
  out_(written_++ == 0 ? "[\n" : ",\n");
  out_(employee_line);
}

void MonthJsonWriter::finish() { out_(written_ == 0 ? "[]\n" : "\n]\n"); }

void write_month_json(const MonthSheet& month, const TextSink& out) {
  MonthJsonWriter writer(out);
  month.for_each([&writer](const EmployeeSheet& sheet) { writer.add(employee_json_line(sheet)); });
  writer.finish();
}

}  // namespace kq::report
