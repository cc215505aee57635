/*
 * Answers a scoring run's questions by building a statement, sending it through the host services
 * or straight over the connection, and turning the result into plain values or rows. Texts go into
 * statements through literal(), which quotes them for the connection in use. Failures are gathered
 * in failure_, where the first one stays, so a plain number or text returned here says nothing
 * about success until failure() has been asked. Answers given as pointers or references live in
 * members and are overwritten by the next call of the same method.
 */
#include "scoring/module_reads.h"


#include "data/date_key.h"
#include "data/host_services.h"
#include "data/number.h"
#include "data/query.h"
#include "data/schema.h"
#include "data/server_version.h"
#include "data/steady_clock.h"
#include "scoring/exemption_check.h"
#include "scoring/rule_expression.h"
#include "scoring/statements.h"

namespace kq {

// The connection is resolved from the parameter, not from handle_, so the result doesn't depend on
// the order in which the members are declared.
ModuleReads::ModuleReads(int32_t handle, std::string employee, std::string operator_id)
    : handle_(handle),
      connection_(kq::resolve_connection(handle)),
      employee_(std::move(employee)),
      operator_id_(std::move(operator_id)) {}

// The `kq::` is needed because the member's name hides the free function; count_records and
// single_value below do the same.
std::string ModuleReads::date_key(Datetime day) { return kq::date_key(day, operator_id_.c_str()); }

// A null pointer means the statement was refused, while a calendar without rows gives an empty
// list.
const std::vector<HolidayRow>* ModuleReads::holidays() {
  const std::optional<ResultSet> rows = query(connection_, statements::holidays());
  if (!rows) {
    refused<std::vector<HolidayRow>>();
    return nullptr;
  }
  holidays_.clear();
  for (const ResultRow& row : *rows) holidays_.push_back({row.text(schema::holiday_start), row.text(schema::holiday_end)});
  return &holidays_;
}

bool ModuleReads::exempt() {
  const bool exempt = is_exempt(employee_, handle_, operator_id_.c_str());
  // is_exempt goes round this class's count_records, so the connection has to be looked at here.
  // It also sends its own location report, which is why report() isn't called.
  watch_connection();
  return exempt;
}

// Uses the same statement as first_punch_shift, with `%` appended to the key, so the shift is
// drawn from the records that are counted here.
int32_t ModuleReads::day_punch_count(const std::string& date_key) {
  return count_records(statements::day_punches(literal(join({date_key, "%"})), literal(employee_)));
}

std::string ModuleReads::first_punch_shift(const std::string& date_key) {
  return single_value(statements::day_punches(literal(join({date_key, "%"})), literal(employee_)),
                      schema::punch_shift);
}

int32_t ModuleReads::assignment_count() { return count_records(statements::assignment(literal(employee_))); }

std::string ModuleReads::assigned_shift() {
  return single_value(statements::assignment(literal(employee_)), schema::assignment_shift);
}

std::string ModuleReads::shift_workdays(const std::string& shift_id) {
  return single_value(statements::shift(literal(shift_id)), schema::shift_workdays);
}

// The reference shows the content of the latest shift asked for; a caller that needs an earlier
// one must copy it before asking again.
const std::string& ModuleReads::shift_content(const std::string& shift_id) {
  shift_content_ = single_value(statements::shift(literal(shift_id)), schema::shift_content);
  return shift_content_;
}

const TextList* ModuleReads::punch_categories() {
  const std::string statement = statements::categories();
  // The log entry and the location go out before the query, so they are sent even when it is
  // refused. The single-value reads report after their call instead.
  kq::report_log(handle_, operator_id_.c_str(), join({schema::categories, "|", statement}));
  report();
  const std::optional<ResultSet> rows = query(connection_, statement);
  if (!rows) {
    refused<TextList>();
    return nullptr;
  }
  categories_.clear();
  for (const ResultRow& row : *rows) categories_.push_back(row.text(schema::category_id));
  return &categories_;
}

const std::vector<PunchRow>* ModuleReads::category_punches(const std::string& category, const std::string& start_key,
                                                           const std::string& end_key) {
  // The rows are emptied before punch_rows_ is replaced, so none made from the earlier result set
  // outlasts it. The result set itself is kept in a member and stays alive as long as the rows
  // handed out.
  punches_.clear();
  // The end key gets the day's last second appended, so the upper bound is the end of that day
  // rather than its start.
  punch_rows_ = query(connection_, statements::category_punches(literal(category), literal(employee_), literal(start_key),
                                                                literal(join({end_key, " 23:59:59"}))));
  if (!punch_rows_) {
    refused<std::vector<PunchRow>>();
    return nullptr;
  }
  // A field without a value becomes empty text, so a row is kept even when a column is missing.
  const auto text = [](const ResultRow& row, std::string_view column) { return row.field(column).value_or(""); };
  for (const ResultRow& row : *punch_rows_) {
    punches_.push_back({text(row, schema::punch_shift), text(row, schema::punch_category), text(row, schema::punch_time)});
  }
  return &punches_;
}

std::string ModuleReads::category_remark(const std::string& category) {
  return single_value(statements::category_remark(literal(category), literal(schema::punch_category_key)),
                      schema::category_remark);
}

std::string ModuleReads::full_score() { return single_value(statements::full_score(), schema::full_score_value); }

const std::vector<RuleRow>* ModuleReads::rules(const char* kind) {
  const std::optional<ResultSet> rows = query(connection_, statements::rules(kind));
  if (!rows) {
    refused<std::vector<RuleRow>>();
    return nullptr;
  }
  rules_.clear();
  for (const ResultRow& row : *rows) {
    rules_.push_back({row.text(schema::rule_condition), row.text(schema::rule_sign), row.text(schema::rule_amount)});
  }
  return &rules_;
}

// The statement depends on the server version, and the alias names both the computed column and
// the one read back.
std::optional<int32_t> ModuleReads::expression_value(const std::string& expression, const char* alias) {
  const std::string statement = evaluation_statement(server_version(connection_), expression, alias);
  const int64_t started = steady_milliseconds();
  const std::optional<std::string> value = first_row_text(connection_, statement, alias);
  // Only the query itself is timed. A value that arrives after the time limit was reached is
  // dropped and counted as a refusal, just like no value at all.
  if (!value || ran_to_time_limit(steady_milliseconds() - started)) return refused<int32_t>();
  return leading_integer(*value);
}

PhaseEnd ModuleReads::failure() { return failure_; }

// The connection is examined directly after the call and before the report, so what is recorded
// belongs to this statement.
int32_t ModuleReads::count_records(const std::string& statement) {
  const int32_t count = kq::count_records(handle_, statement);
  watch_connection();
  report();
  return count;
}

std::string ModuleReads::single_value(const std::string& statement, const char* column) {
  std::string value = kq::single_value(handle_, statement, column);
  watch_connection();
  report();
  return value;
}

void ModuleReads::report() const { kq::report_location(scoring_run_location, operator_id_.c_str()); }

std::string ModuleReads::literal(std::string_view text) const { return string_literal(connection_, text); }

void ModuleReads::watch_connection() {
  // Later calls leave the first failure in place, so the run ends with its original cause.
  if (failure_ != PhaseEnd::completed) return;
  // Loss is tested before failure, so a call that failed because the connection went away is
  // recorded as connection_lost, not as refused.
  if (connection_lost(connection_)) {
    failure_ = PhaseEnd::connection_lost;
  } else if (last_call_failed(connection_)) {
    failure_ = PhaseEnd::refused;
  }
}

// Answer only shapes the empty result; callers that return pointers discard it and return null
// themselves.
template <typename Answer>
std::optional<Answer> ModuleReads::refused() {
  watch_connection();
  // A query without an answer must not pass as completed, even when the connection shows no error,
  // so refused is recorded as the fallback.
  if (failure_ == PhaseEnd::completed) failure_ = PhaseEnd::refused;
  return std::nullopt;
}

}  // namespace kq
