#include "scoring/score_rules.h"

#include <optional>
#include <vector>

#include "data/number.h"
#include "data/text.h"
#include "scoring/rule_expression.h"

namespace kq {
namespace {

// One rule block: the rules of a kind, scored with one of the run's counts.
struct BlockKind {
  const char* kind;  // 类别名称, also the alias of the amount statement
  int32_t count;
};

PhaseEnd apply_block(RunContext& run, const BlockKind& block) {
  const std::vector<RuleRow>* rules = run.reads.rules(block.kind);
  if (rules == nullptr) return run.refusal();
  RuleBlock explained{
      .kind = block.kind, .count = block.count, .score_before = run.values.score, .score_after = run.values.score};
  for (const RuleRow& rule : *rules) {
    const std::string condition = put_count_in(rule.condition, block.count);
    const std::optional<int32_t> holds = run.reads.expression_value(condition, "是否成立");
    if (!holds) return run.refusal();
    explained.trials.push_back({condition, *holds});
    if (*holds != 1) continue;
    explained.selected = static_cast<int>(explained.trials.size()) - 1;
    explained.sign = rule.sign;
    explained.amount_expression = put_count_in(rule.amount, block.count);
    const std::optional<int32_t> amount = run.reads.expression_value(explained.amount_expression, block.kind);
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
  run.values.score = run.reads.full_score();
  if (run.failed()) return run.failure();
  run.tell(&RunObserver::full_score, run.values.score);
  const BlockKind blocks[] = {{"迟到", run.values.late}, {"早退", run.values.early}, {"未打卡", run.values.missed}};
  for (const BlockKind& block : blocks) {
    if (const PhaseEnd end = apply_block(run, block); end != PhaseEnd::completed) return end;
  }
  return PhaseEnd::completed;
}

}  // namespace kq
