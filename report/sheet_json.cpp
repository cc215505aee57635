#include "report/sheet_json.h"

namespace kq::report {
namespace {

using json = nlohmann::ordered_json;

json day_json(const SheetDay& day) {
  return {{"date", day.date},         {"status", status_word(day.status)}, {"shift", day.shift},
          {"expected", day.expected}, {"actual", day.actual},              {"missing", day.missing},
          {"late", day.late},         {"early", day.early}};
}

SheetDay day_of_json(const json& day) {
  const std::optional<DayStatus> status = status_of_word(day.at("status").get<std::string>());
  if (!status) throw json::other_error::create(501, "unknown day status", &day);
  return {.date = day.at("date").get<std::string>(),
          .status = *status,
          .shift = day.at("shift").get<std::string>(),
          .expected = day.at("expected").get<int32_t>(),
          .actual = day.at("actual").get<int32_t>(),
          .missing = day.at("missing").get<int32_t>(),
          .late = day.at("late").get<int32_t>(),
          .early = day.at("early").get<int32_t>()};
}

json block_json(const SheetRuleBlock& block) {
  return {{"kind", block.kind},
          {"count", block.count},
          {"rule", block.rule ? json(*block.rule) : json(nullptr)},
          {"condition", block.condition},
          {"sign", block.sign},
          {"amount_expression", block.amount_expression},
          {"amount", block.amount},
          {"points", block.points},
          {"score_before", block.score_before},
          {"score_after", block.score_after}};
}

SheetRuleBlock block_of_json(const json& block) {
  const json& rule = block.at("rule");
  return {.kind = block.at("kind").get<std::string>(),
          .count = block.at("count").get<int32_t>(),
          .rule = rule.is_null() ? std::nullopt : std::optional<int32_t>(rule.get<int32_t>()),
          .condition = block.at("condition").get<std::string>(),
          .sign = block.at("sign").get<std::string>(),
          .amount_expression = block.at("amount_expression").get<std::string>(),
          .amount = block.at("amount").get<int32_t>(),
          .points = block.at("points").get<int64_t>(),
          .score_before = block.at("score_before").get<std::string>(),
          .score_after = block.at("score_after").get<std::string>()};
}

AnswerKind kind_of_word(const std::string& word) {
  for (const AnswerKind kind : {AnswerKind::score, AnswerKind::exempt, AnswerKind::unscheduled, AnswerKind::empty}) {
    if (word == kind_word(kind)) return kind;
  }
  return AnswerKind::failed;
}

}  // namespace

json employee_json(const EmployeeSheet& sheet) {
  json rules = json::array(), days = json::array();
  for (const SheetRuleBlock& block : sheet.rules) rules.push_back(block_json(block));
  for (const SheetDay& day : sheet.days) days.push_back(day_json(day));
  json employee{{"employee", sheet.employee},
                {"answer", sheet.answer},
                {"status", kind_word(sheet.kind)},
                {"late", sheet.late},
                {"early", sheet.early},
                {"missed", sheet.missed},
                {"period_days", sheet.period_days},
                {"working_days", sheet.working_days},
                {"holidays_on_working_days", sheet.holidays_on_working_days},
                {"days_missing_punches", sheet.days_missing_punches},
                {"full_score", sheet.full_score},
                {"rules", rules},
                {"days", days}};
  if (sheet.kind == AnswerKind::failed) employee["failure"] = sheet.failure;
  return employee;
}

EmployeeSheet employee_of_json(const json& object) {
  EmployeeSheet sheet;
  sheet.employee = object.at("employee").get<std::string>();
  sheet.answer = object.at("answer").get<std::string>();
  sheet.kind = kind_of_word(object.at("status").get<std::string>());
  sheet.failure = object.value("failure", "");
  sheet.late = object.at("late").get<int32_t>();
  sheet.early = object.at("early").get<int32_t>();
  sheet.missed = object.at("missed").get<int32_t>();
  sheet.period_days = object.at("period_days").get<int32_t>();
  sheet.working_days = object.at("working_days").get<int32_t>();
  sheet.holidays_on_working_days = object.at("holidays_on_working_days").get<int32_t>();
  sheet.days_missing_punches = object.at("days_missing_punches").get<int32_t>();
  sheet.full_score = object.at("full_score").get<std::string>();
  for (const auto& block : object.at("rules")) sheet.rules.push_back(block_of_json(block));
  for (const auto& day : object.at("days")) sheet.days.push_back(day_of_json(day));
  return sheet;
}

std::string employee_json_line(const EmployeeSheet& sheet) {
  return employee_json(sheet).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string month_json(const MonthSheet& month) {
  if (month.employees.empty()) return "[]\n";
  std::string text = "[\n";
  for (std::size_t i = 0; i < month.employees.size(); ++i) {
    text += employee_json_line(month.employees[i]) + (i + 1 < month.employees.size() ? ",\n" : "\n");
  }
  return text + "]\n";
}

}  // namespace kq::report
