#include "report/rules_reader.h"

#include "data/schema.h"
#include "scoring/statements.h"

namespace kq::report {

std::optional<std::vector<RuleRow>> read_rules(SnapshotConnection& connection, const std::string& kind) {
  const std::optional<Rows> rows = connection.try_fetch(statements::rules(kind.c_str()));
  if (!rows) return std::nullopt;
  const long condition = column_index(*rows, schema::rule_condition);
  const long sign = column_index(*rows, schema::rule_sign), amount = column_index(*rows, schema::rule_amount);
  const auto field = [](const Row& row, long index) {
    return index < 0 ? std::string() : row[static_cast<std::size_t>(index)].value_or("");
  };
  std::vector<RuleRow> rules;
  for (const Row& row : rows->rows) rules.push_back({field(row, condition), field(row, sign), field(row, amount)});
  return rules;
}

}  // namespace kq::report
