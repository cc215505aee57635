#include "report/sheet_json.h"

#include "report/answer_reason.h"
#include "report/employee_key.h"
#include "report/punches_that_matter.h"

namespace kq::report {
namespace {

using json = nlohmann::ordered_json;

json day_json(const SheetDay& day) {
  return {{"date", day.date},         {"status", status_word(day.status)}, {"shift", day.shift},
          {"expected", day.expected}, {"actual", day.actual},              {"missing", day.missing},
          {"late", day.late},         {"early", day.early}};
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

}  // namespace

json employee_json(const EmployeeSheet& sheet) {
  json rules = json::array(), days = json::array(), punches = json::array();
  for (const SheetRuleBlock& block : sheet.rules) rules.push_back(block_json(block));
  for (const SheetDay& day : sheet.days) days.push_back(day_json(day));
  for (const SheetPunch& punch : sheet.punches) punches.push_back(punch_json(punch));
  json employee{{"employee", sheet.employee},
                {"key", key_of_employee(sheet.id)},
                {"answer", sheet.answer},
                {"status", kind_word(sheet.kind)},
                {"reason", answer_reason(sheet)},
                {"late", sheet.late},
                {"early", sheet.early},
                {"missed", sheet.missed},
                {"period_days", sheet.period_days},
                {"working_days", sheet.working_days},
                {"holidays_on_working_days", sheet.holidays_on_working_days},
                {"days_missing_punches", sheet.days_missing_punches},
                {"full_score", sheet.full_score},
                {"rules", rules},
                {"days", days},
                {"punches_that_matter", punches}};
  if (sheet.kind == AnswerKind::failed) employee["failure"] = sheet.failure;
  return employee;
}

std::string employee_json_line(const EmployeeSheet& sheet) {
  return employee_json(sheet).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string page_row_json(const EmployeeSheet& sheet) { return nlohmann::json(employee_json(sheet)).dump(); }

void write_month_json(const MonthSheet& month, const TextSink& out) {
  if (month.size() == 0) return out("[]\n");
  out("[\n");
  std::size_t written = 0;
  month.for_each([&](const EmployeeSheet& sheet) {
    out(employee_json_line(sheet) + (++written < month.size() ? ",\n" : "\n"));
  });
  out("]\n");
}

}  // namespace kq::report
