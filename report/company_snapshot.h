// What every employee of a company's month reads alike, inside one snapshot: the holidays, the
// categories, the rules, the full score, each shift and each category remark, the values of
// rule expressions, and how the id columns compare. Each is the module's own statement, sent once and its answer kept; rule
// expressions are evaluated several in one statement where that cannot change the answers.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/snapshot_query.h"
#include "scoring/holiday_calendar.h"
#include "scoring/run_reads.h"

namespace kq::report {

struct ShiftDefinition {
  std::string workdays, content;
};

// Which employee id columns one in-list may read for many employees (report/listed_ids.h).
struct ListableColumns {
  bool exempt = false, assignments = false, punches = false;
};

// A rule expression (its count put in) read under an alias.
using Expression = std::pair<std::string, std::string>;

// Expressions in their order, also looked up by views of their texts.
struct ExpressionOrder {
  using is_transparent = void;
  using Views = std::pair<std::string_view, std::string_view>;
  static Views views(const Expression& expression) { return {expression.first, expression.second}; }
  static const Views& views(const Views& expression) { return expression; }
  template <typename A, typename B>
  bool operator()(const A& a, const B& b) const {
    return views(a) < views(b);
  }
};

class CompanySnapshot {
 public:
  explicit CompanySnapshot(SnapshotConnection& connection) : connection_(connection) {}

  SnapshotConnection& connection() const noexcept { return connection_; }
  std::string literal(std::string_view text) const;

  const std::optional<std::vector<HolidayRow>>& holidays();
  const std::optional<TextList>& categories();
  const std::optional<std::vector<RuleRow>>& rules(const std::string& kind);
  // The host's lookups: nothing when the server refused the statement, as the module's run then
  // ends with "".
  const std::optional<std::string>& full_score();
  const ListableColumns& listable_columns();
  const std::optional<ShiftDefinition>& shift(const std::string& shift_id);
  const std::optional<std::string>& remark(const std::string& category);
  // The lookup of a holiday date list, indexed once for every run that lists the same dates.
  HolidayLookup& holiday_lookup(std::string_view dates);
  // The date key of a day, valid until the next call: every run of the chunk walks the same days
  // and holidays, so each key is written once.
  const std::string& date_key(Datetime day);

  // Rules and a full score read in place of the tables' (see SnapshotEngine::use_rules).
  void use_rules(const std::map<std::string, std::vector<RuleRow>>& rules, const std::optional<std::string>& full_score);

  // The value of an expression: nothing when the server refuses it. Kept for the next run that
  // asks, so only for an expression that reads nothing but itself (evaluable_together).
  std::optional<int32_t> expression_value(const Expression& expression);
  // The value of any expression, evaluated now and not kept: one that may read tables or the
  // session (user variables, functions) answers in the order of the run that asks.
  std::optional<int32_t> value_now(const Expression& expression);
  // Sets every user variable of the session to NULL, which reads as a variable never set: a run
  // then finds none that an earlier run left behind. Nothing to do where the server cannot list
  // them.
  void clear_user_variables();
  // True when the value is known without a statement.
  bool knows(const Expression& expression) const { return values_.count(expression) != 0; }
  // The value when known, else null; only an expression evaluable_together is ever known.
  const std::optional<int32_t>* known_value(std::string_view expression, std::string_view alias) const;
  // Evaluates those of the expressions not yet known that can be evaluated together, several in
  // one statement; the others wait until a run asks for them.
  void prefetch(const std::set<Expression>& expressions);

 private:
  // The first row of an evaluation statement; nothing when it is refused, yields no result set
  // or ran for the rules' whole time limit.
  std::optional<Rows> timed_evaluation(const std::string& statement);
  void evaluate_alone(const Expression& expression);
  void evaluate_together(const std::vector<Expression>& expressions);

  SnapshotConnection& connection_;
  std::optional<std::optional<std::vector<HolidayRow>>> holidays_;
  std::optional<std::optional<TextList>> categories_;
  std::map<std::string, std::optional<std::vector<RuleRow>>> rules_;
  std::optional<std::optional<std::string>> full_score_;
  std::optional<ListableColumns> listable_columns_;
  std::map<std::string, std::optional<ShiftDefinition>> shifts_;
  std::map<std::string, std::optional<std::string>> remarks_;
  std::string holiday_dates_;
  std::optional<HolidayLookup> holiday_lookup_;  // of holiday_dates_
  std::unordered_map<uint64_t, std::string> date_keys_;  // by the day's bits
  std::string unkept_key_;  // a key written once the table is full
  std::map<Expression, std::optional<int32_t>, ExpressionOrder> values_;
};

// True when an expression can be evaluated inside parentheses beside others with the same value:
// numbers, the comparison and arithmetic operators, balanced parentheses and the words AND, OR,
// NOT, XOR, CASE, WHEN, THEN, ELSE, END, IS, NULL, TRUE, FALSE, BETWEEN, IN, DIV and MOD only.
bool evaluable_together(std::string_view expression);

}  // namespace kq::report
