#include "report/company_snapshot.h"

#include <bit>
#include <cctype>

#include "data/date_key.h"
#include "data/number.h"
#include "data/query.h"
#include "data/schema.h"
#include "data/steady_clock.h"
#include "report/listed_ids.h"
#include "report/rules_reader.h"
#include "report/snapshot_statements.h"
#include "scoring/rule_expression.h"
#include "scoring/statements.h"

namespace kq::report {
namespace {

// Expressions evaluated in one statement at most.
constexpr std::size_t batch_size = 200;

// Date keys kept at most: a month's days and a few years of holidays; a holiday period of
// centuries is written day by day as the module writes it, and not kept.
constexpr std::size_t kept_date_keys = 4096;

std::string field_text(const Row& row, long index) {
  return index < 0 ? std::string{} : row[static_cast<std::size_t>(index)].value_or("");
}

bool is_word_character(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

bool is_allowed_word(std::string_view word) {
  static const char* const words[] = {"AND",     "OR", "NOT", "XOR", "CASE", "WHEN", "THEN", "ELSE", "END",
                                      "IS",      "NULL", "TRUE", "FALSE", "BETWEEN", "IN", "DIV", "MOD"};
  std::string upper(word);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const char* allowed : words) {
    if (upper == allowed) return true;
  }
  return false;
}

bool is_number(std::string_view word) {
  bool point = false;
  for (const char c : word) {
    if (c == '.' && !point) {
      point = true;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

}  // namespace

bool evaluable_together(std::string_view expression) {
  int depth = 0;
  for (std::size_t i = 0; i < expression.size();) {
    const char c = expression[i];
    if (is_word_character(c) || c == '.') {
      std::size_t end = i;
      while (end < expression.size() && (is_word_character(expression[end]) || expression[end] == '.')) ++end;
      const std::string_view word = expression.substr(i, end - i);
      if (!is_number(word) && !is_allowed_word(word)) return false;
      i = end;
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')' && --depth < 0) return false;
    if (c == '-' && i + 1 < expression.size() && expression[i + 1] == '-') return false;
    if (c == '/' && i + 1 < expression.size() && expression[i + 1] == '*') return false;
    if (std::string_view(" <>=!+-*/%(),").find(c) == std::string_view::npos) return false;
    ++i;
  }
  return depth == 0;
}

std::string CompanySnapshot::literal(std::string_view text) const { return string_literal(connection_.get(), text); }

const std::optional<std::vector<HolidayRow>>& CompanySnapshot::holidays() {
  if (!holidays_) {
    std::optional<std::vector<HolidayRow>> periods;
    if (const std::optional<Rows> rows = connection_.try_fetch(statements::holidays())) {
      const long start = column_index(*rows, schema::holiday_start), end = column_index(*rows, schema::holiday_end);
      periods.emplace();
      for (const Row& row : rows->rows) periods->push_back({field_text(row, start), field_text(row, end)});
    }
    holidays_ = std::move(periods);
  }
  return *holidays_;
}

const std::optional<TextList>& CompanySnapshot::categories() {
  if (!categories_) {
    std::optional<TextList> ids;
    if (const std::optional<Rows> rows = connection_.try_fetch(statements::categories())) {
      const long id = column_index(*rows, schema::category_id);
      ids.emplace();
      for (const Row& row : rows->rows) ids->push_back(field_text(row, id));
    }
    categories_ = std::move(ids);
  }
  return *categories_;
}

const std::optional<std::vector<RuleRow>>& CompanySnapshot::rules(const std::string& kind) {
  auto found = rules_.find(kind);
  if (found == rules_.end()) found = rules_.emplace(kind, read_rules(connection_, kind)).first;
  return found->second;
}

const std::optional<std::string>& CompanySnapshot::full_score() {
  if (!full_score_) {
    const std::optional<Rows> rows = connection_.try_lookup(statements::full_score());
    full_score_.emplace(rows ? std::optional(first_value(*rows, schema::full_score_value)) : std::nullopt);
  }
  return *full_score_;
}

void CompanySnapshot::use_rules(const std::map<std::string, std::vector<RuleRow>>& rules,
                                const std::optional<std::string>& full_score) {
  for (const char* kind : {"迟到", "早退", "未打卡"}) {
    const auto given = rules.find(kind);
    rules_[kind] = given == rules.end() ? std::vector<RuleRow>{} : given->second;
  }
  if (full_score) full_score_.emplace(full_score);
}

const ListableColumns& CompanySnapshot::listable_columns() {
  if (listable_columns_) return *listable_columns_;
  const std::optional<Rows> rows = connection_.try_fetch(id_collations());
  const auto listable = [&rows](std::size_t column) {
    if (!rows || rows->rows.size() != 1 || rows->rows[0].size() <= column) return false;
    const Field& collation = rows->rows[0][column];
    return collation && compares_plain_ids_plainly(*collation);
  };
  return listable_columns_.emplace(ListableColumns{listable(0), listable(1), listable(2)});
}

const std::optional<ShiftDefinition>& CompanySnapshot::shift(const std::string& shift_id) {
  auto found = shifts_.find(shift_id);
  if (found == shifts_.end()) {
    std::optional<ShiftDefinition> definition;
    if (const std::optional<Rows> rows = connection_.try_lookup(statements::shift(literal(shift_id)))) {
      definition = ShiftDefinition{first_value(*rows, schema::shift_workdays), first_value(*rows, schema::shift_content)};
    }
    found = shifts_.emplace(shift_id, std::move(definition)).first;
  }
  return found->second;
}

const std::optional<std::string>& CompanySnapshot::remark(const std::string& category) {
  auto found = remarks_.find(category);
  if (found == remarks_.end()) {
    const std::optional<Rows> rows =
        connection_.try_lookup(statements::category_remark(literal(category), literal(schema::punch_category_key)));
    found = remarks_.emplace(category, rows ? std::optional(first_value(*rows, schema::category_remark)) : std::nullopt)
                .first;
  }
  return found->second;
}

HolidayLookup& CompanySnapshot::holiday_lookup(std::string_view dates) {
  if (!holiday_lookup_ || dates != holiday_dates_) {
    holiday_dates_.assign(dates);
    holiday_lookup_.emplace(holiday_dates_);
  }
  return *holiday_lookup_;
}

const std::string& CompanySnapshot::date_key(Datetime day) {
  const auto bits = std::bit_cast<uint64_t>(day);
  if (const auto found = date_keys_.find(bits); found != date_keys_.end()) return found->second;
  if (date_keys_.size() < kept_date_keys) return date_keys_.emplace(bits, format_date_key(day)).first->second;
  unkept_key_ = format_date_key(day);
  return unkept_key_;
}

std::optional<int32_t> CompanySnapshot::expression_value(const Expression& expression) {
  if (!knows(expression)) evaluate_alone(expression);
  return values_.at(expression);
}

const std::optional<int32_t>* CompanySnapshot::known_value(std::string_view expression, std::string_view alias) const {
  const auto found = values_.find(ExpressionOrder::Views{expression, alias});
  return found == values_.end() ? nullptr : &found->second;
}

std::optional<int32_t> CompanySnapshot::value_now(const Expression& expression) {
  const std::optional<Rows> rows = timed_evaluation(evaluation_of_one(connection_.get(), expression));
  if (!rows) return std::nullopt;
  return leading_integer(first_value(*rows, expression.second));
}

void CompanySnapshot::clear_user_variables() {
  const std::optional<Rows> rows = connection_.try_fetch("SELECT VARIABLE_NAME FROM information_schema.USER_VARIABLES");
  if (!rows || rows->rows.empty()) return;
  std::string statement;
  for (const Row& row : rows->rows) {
    std::string name;
    for (const char c : row.front().value_or("")) name += c == '`' ? std::string("``") : std::string(1, c);
    statement += join({statement.empty() ? "SET @`" : ", @`", name, "`=NULL"});
  }
  connection_.run(statement);
}

void CompanySnapshot::prefetch(const std::set<Expression>& expressions) {
  std::vector<Expression> together;
  for (const Expression& expression : expressions) {
    if (knows(expression) || !evaluable_together(expression.first)) continue;
    together.push_back(expression);
    if (together.size() == batch_size) {
      evaluate_together(together);
      together.clear();
    }
  }
  if (!together.empty()) evaluate_together(together);
}

// A refused batch is split in halves down to single expressions, each then sent alone, so that
// exactly the expressions that the server refuses by themselves answer "".
void CompanySnapshot::evaluate_together(const std::vector<Expression>& expressions) {
  if (expressions.size() == 1) return evaluate_alone(expressions.front());
  const std::optional<Rows> rows = timed_evaluation(evaluation_of_many(connection_.get(), expressions));
  if (rows && rows->rows.size() == 1 && rows->columns.size() == expressions.size()) {
    for (std::size_t i = 0; i < expressions.size(); ++i) {
      values_[expressions[i]] = leading_integer(rows->rows.front()[i].value_or(""));
    }
    return;
  }
  const auto middle = expressions.begin() + static_cast<std::ptrdiff_t>(expressions.size() / 2);
  evaluate_together({expressions.begin(), middle});
  evaluate_together({middle, expressions.end()});
}

std::optional<Rows> CompanySnapshot::timed_evaluation(const std::string& statement) {
  const int64_t started = steady_milliseconds();
  std::optional<Rows> rows = connection_.try_first_row(statement);
  if (ran_to_time_limit(steady_milliseconds() - started)) return std::nullopt;
  return rows;
}

void CompanySnapshot::evaluate_alone(const Expression& expression) { values_[expression] = value_now(expression); }

}  // namespace kq::report
