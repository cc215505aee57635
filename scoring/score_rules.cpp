#include "scoring/score_rules.h"

#include <optional>
#include <vector>

#include "data/number.h"
#include "data/query.h"
#include "data/schema.h"
#include "data/server_version.h"
#include "data/text.h"
#include "scoring/rule_expression.h"

namespace kq {
namespace {

struct Rule {
  std::string condition, sign, amount;
};

// One rule block: the rules of a kind, scored with one of the run's counts.
struct BlockKind {
  const char* kind;  // 类别名称, also the alias of the amount statement
  int32_t count;
};

std::optional<std::vector<Rule>> read_rules(RunContext& run, const char* kind) {
  const std::string statement =
      join({"select * from ", schema::rules, " where `", schema::rule_kind, "`='", kind, "'"});
  const std::optional<ResultSet> rows = query(run.in.connection, statement);
  if (!rows) return std::nullopt;
  std::vector<Rule> rules;
  for (const ResultRow& row : *rows) {
    rules.push_back({row.text(schema::rule_condition), row.text(schema::rule_sign), row.text(schema::rule_amount)});
  }
  return rules;
}

// The expression evaluated read-only and time-limited by the server, read as an integer from the
// first row.
std::optional<int32_t> evaluate(RunContext& run, const std::string& expression, const char* alias) {
  const std::optional<ResultSet> result =
      query(run.in.connection, evaluation_statement(server_version(run.in.connection), expression, alias));
  if (!result) return std::nullopt;
  // The server may end the statement while its row is being sent (the time limit, a subquery
  // of many rows): that too is a refusal, not a value.
  if (last_call_failed(run.in.connection)) return std::nullopt;
  return result->first_row().integer(alias);
}

PhaseEnd apply_block(RunContext& run, const BlockKind& block) {
  const std::optional<std::vector<Rule>> rules = read_rules(run, block.kind);
  if (!rules) return run.refusal();
  RuleBlock explained{block.kind, block.count, {}, -1, {}, {}, 0, run.values.score, run.values.score};
  for (const Rule& rule : *rules) {
    const std::string condition = put_count_in(rule.condition, block.count);
    const std::optional<int32_t> holds = evaluate(run, condition, "是否成立");
    if (!holds) return run.refusal();
    explained.trials.push_back({condition, *holds});
    if (*holds != 1) continue;
    explained.selected = static_cast<int>(explained.trials.size()) - 1;
    explained.sign = rule.sign;
    explained.amount_expression = put_count_in(rule.amount, block.count);
    const std::optional<int32_t> amount = evaluate(run, explained.amount_expression, block.kind);
    if (!amount) return run.refusal();
    explained.amount = *amount;
    const double score = text_to_number(run.values.score);
    run.values.score = number_to_text(text_equal(rule.sign, "加") ? score + *amount : score - *amount);
    explained.score_after = run.values.score;
    break;
  }
  run.tell(&RunObserver::rule_block, explained);
  return PhaseEnd::completed;
}

}  // namespace

PhaseEnd apply_score_rules(RunContext& run) {
  run.values.score = run.single_value(join({"select * from ", schema::full_score}), schema::full_score_value);
  run.report();
  if (run.failed()) return run.failure();
  run.tell(&RunObserver::full_score, run.values.score);
  const BlockKind blocks[] = {{"迟到", run.values.late}, {"早退", run.values.early}, {"未打卡", run.values.missed}};
  for (const BlockKind& block : blocks) {
    if (const PhaseEnd end = apply_block(run, block); end != PhaseEnd::completed) return end;
  }
  return PhaseEnd::completed;
}

}  // namespace kq
