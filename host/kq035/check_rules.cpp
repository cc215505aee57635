// The rule checks: every rule of kqgl_fsgz evaluated by the server for each count from 0 to 31,
// as the module evaluates it (its count put in, read-only inside the snapshot, time-limited), and
// the block of each kind played as the module plays it: the first rule whose condition is 1 applies.
#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "data/number.h"
#include "data/text_encoding.h"
#include "host/kq035/check_findings.h"
#include "host/kq035/rule_evaluation.h"
#include "report/rules_reader.h"
#include "report/visible_text.h"
#include "scoring/rule_expression.h"

namespace kq::tool {
namespace {

// Inclusive: each rule gets 32 outcomes, and a count is itself the index into Rule::holds.
constexpr int32_t highest_count = 31;

// "0, 3-5, 31".
std::string counts_text(const std::vector<int32_t>& counts) {
  // The counts must be ascending and without duplicates. From i, j runs on while the next count is
  // one higher: 0, 3, 4, 5, 31 gives the runs 0, 3-5 and 31. Two neighbours are written as a range
  // too, and no counts give an empty text.
  std::vector<std::string> parts;
  for (std::size_t i = 0; i < counts.size();) {
    std::size_t j = i;
    while (j + 1 < counts.size() && counts[j + 1] == counts[j] + 1) ++j;
    parts.push_back(j == i ? std::to_string(counts[i]) : fmt::format("{}-{}", counts[i], counts[j]));
    i = j + 1;
  }
  return fmt::format("{}", fmt::join(parts, ", "));
}

// The texts stay in GBK because they go back to the server as expressions. The outcomes start
// empty and block_findings appends them in count order.
struct Rule {
  std::string condition, sign, amount;  // GBK
  std::vector<Outcome> holds;           // the condition's outcome for each count
};

// The name serves twice: converted to GBK it selects the rules to read, and it is the column alias
// under which the amount is evaluated.
struct Kind {
  const char* name;  // UTF-8
  const char* who;   // whose count N is which (a message of the catalog)
};

// The same three names stand in the statement of kinds_never_read; a kind added here must be added
// there, or its rules would be reported as never read.
constexpr Kind kinds[] = {{"迟到", N_("an employee whose late count is {counts}")},
                          {"早退", N_("an employee whose early-leave count is {counts}")},
                          {"未打卡", N_("an employee whose missed-punch count is {counts}")}};

// The number is the rule's position in the order read, counted from 1, not a stored id; the
// condition is added so that the row can be recognised.
std::string rule_key(const Kind& kind, std::size_t index, const Rule& rule) {
  return fmt::format("类别名称 {}, rule {} of the kind: {}", kind.name, index + 1, report::visible_gbk(rule.condition));
}

// One of these is kept per rule for its condition and another for its amount. Each reason is
// overwritten as the counts rise, so the one shown belongs to the highest count concerned.
struct Effects {
  std::vector<int32_t> refused, odd, selected;
  Phrase refusal_reason, odd_reason;
};

// Plays the block for each count: where each rule is reached, where it holds, where it applies.
void block_findings(const CheckReads& reads, const Kind& kind, std::vector<Rule>& rules, std::vector<Finding>& findings) {
  MYSQL* connection = reads.connection().get();
  const std::string condition_alias = to_gbk("是否成立"), amount_alias = to_gbk(kind.name);
  // The conditions are evaluated for each count before the play starts, because the later steps
  // also ask about rules that the play never reaches.
  for (Rule& rule : rules) {
    for (int32_t count = 0; count <= highest_count; ++count) {
      // A condition that ran into the time limit is taken to do so for higher counts too: the
      // check stays within seconds.
      const bool stopped = !rule.holds.empty() && rule.holds.back().kind == Outcome::stopped;
      // A condition stopped at count 4 is sent five times, for 0 to 4, and the outcome of 4 is
      // copied for 5 to 31.
      rule.holds.push_back(stopped ? rule.holds.back()
                                   : evaluate(connection, put_count_in(rule.condition, count), condition_alias));
    }
  }
  // These run parallel to the rules: index k means the same rule in each of them.
  std::vector<Effects> conditions(rules.size()), amounts(rules.size());
  std::vector<std::vector<int32_t>> shadowed(rules.size());
  for (int32_t count = 0; count <= highest_count; ++count) {
    // Empty while no rule has decided this count. It then holds the index of the rule that
    // applies, or rules.size(), which is no rule's index, when a refused condition ended the run.
    std::optional<std::size_t> applied;
    for (std::size_t k = 0; k < rules.size(); ++k) {
      const Outcome& holds = rules[k].holds[static_cast<std::size_t>(count)];
      // A refused or NULL condition is not 1; both are ruled out before integer() is asked.
      const bool is_one = !refusal(holds) && holds.text && holds.integer() == 1;
      if (applied) {
        // With N>=3 before N>=5, the first applies from 3 on, and the second collects 5 to 31
        // here.
        if (is_one) shadowed[k].push_back(count);
        continue;
      }
      // A refusal ends the run for this count, so the rules after it are not tried. It is recorded
      // only where the rule is reached: behind a rule N>=3, a condition that always fails is
      // listed for 0 to 2.
      if (const auto why = refusal(holds)) {
        conditions[k].refused.push_back(count);
        conditions[k].refusal_reason = *why;
        applied = rules.size();  // the run ends here
        continue;
      }
      // An odd value does not end the run: it may still read as 1, so the test for 1 follows.
      if (const auto odd = odd_value(holds)) {
        conditions[k].odd.push_back(count);
        conditions[k].odd_reason = *odd;
      }
      if (!is_one) continue;
      applied = k;
      conditions[k].selected.push_back(count);
      // Only the amount of the rule that applies is evaluated, as only that one can reach an
      // answer; an amount that no count selects gives no finding.
      const Outcome amount = evaluate(connection, put_count_in(rules[k].amount, count), amount_alias);
      if (const auto why = refusal(amount)) {
        amounts[k].refused.push_back(count);
        amounts[k].refusal_reason = *why;
      } else if (const auto odd = odd_value(amount)) {
        amounts[k].odd.push_back(count);
        amounts[k].odd_reason = *odd;
      }
    }
  }
  // The play is over; its lists now become findings, rule by rule, and one rule may give several.
  for (std::size_t k = 0; k < rules.size(); ++k) {
    const std::string key = rule_key(kind, k, rules[k]);
    const auto add = [&](Severity severity, const char* column, Phrase what, Phrase effect, Phrase mend) {
      findings.push_back({severity, std::move(what), "kqgl_fsgz", column, key, std::move(effect), std::move(mend)});
    };
    // Puts the counts into the kind's own sentence, such as "an employee whose late count is 3-5".
    const auto who = [&kind](const std::vector<int32_t>& counts) { return phrase(kind.who, named("counts", counts_text(counts))); };
    if (!conditions[k].refused.empty()) {
      add(Severity::error, "符号表达式",
          phrase("the condition cannot be evaluated: {reason}", named("reason", conditions[k].refusal_reason)),
          phrase("{who} answers \"\"", named("who", who(conditions[k].refused))),
          phrase("write the condition as an expression of N, such as N>=3"));
    }
    if (!amounts[k].refused.empty()) {
      add(Severity::error, "分数表达式",
          phrase("the amount cannot be evaluated: {reason}", named("reason", amounts[k].refusal_reason)),
          phrase("{who} answers \"\"", named("who", who(amounts[k].refused))),
          phrase("write the amount as an expression of N, such as N*2"));
    }
    if (!conditions[k].odd.empty()) {
      add(Severity::warning, "符号表达式",
          phrase("the condition is no integer: {reason}", named("reason", conditions[k].odd_reason)),
          phrase("for the counts {counts} the rule holds only where that reads as 1",
                 named("counts", counts_text(conditions[k].odd))),
          phrase("make the condition a comparison, which gives 1 or 0"));
    }
    if (!amounts[k].odd.empty()) {
      add(Severity::warning, "分数表达式", phrase("the amount is no integer: {reason}", named("reason", amounts[k].odd_reason)),
          phrase("{who} gets the points as read, not the value", named("who", who(amounts[k].odd))),
          phrase("make the amount a whole number of points"));
    }
    // A condition refused at all 32 counts already has its error, and a warning that it is never 1
    // would only repeat it.
    const bool all_refused = conditions[k].refused.size() == static_cast<std::size_t>(highest_count + 1);
    // Asks about the condition alone, reached or not, so a rule hidden behind an earlier one is
    // reported as overlapping and not as never 1.
    const auto holds_at = [&rules, k](int32_t count) {
      const Outcome& holds = rules[k].holds[static_cast<std::size_t>(count)];
      return !refusal(holds) && holds.text && holds.integer() == 1;
    };
    int32_t holding = 0;
    for (int32_t count = 0; count <= highest_count; ++count) holding += holds_at(count) ? 1 : 0;
    if (holding == 0 && !all_refused) {
      add(Severity::warning, "符号表达式", phrase("the condition is never 1 for a count from 0 to 31"),
          phrase("the rule never applies"), phrase("correct the condition, or delete the rule"));
    }
    // The last rule may hold for every count, as a catch-all: N>=0 is reported here when it is the
    // first of three rules, not when it is the third.
    if (holding == highest_count + 1 && k + 1 < rules.size()) {
      add(Severity::warning, "符号表达式", phrase("the condition is 1 for every count from 0 to 31"),
          phrase("the rules of the kind after it are never tried"), phrase("narrow the condition, or put it last"));
    }
    if (!shadowed[k].empty()) {
      add(Severity::warning, "符号表达式",
          phrase("the condition holds for the counts {counts} where a rule before it holds too",
                 named("counts", counts_text(shadowed[k]))),
          phrase("the server's row order decides which rule applies there; now the one before it does"),
          phrase("make the conditions of the kind exclusive"));
    }
    // Stored signs are GBK, so the literals are converted before the bytes are compared. An empty
    // sign is neither of the two and gets the note as well.
    if (rules[k].sign != to_gbk("加") && rules[k].sign != to_gbk("减")) {
      add(Severity::note, "正负分",
          phrase("the sign \"{sign}\" is neither 加 nor 减", named("sign", report::visible_gbk(rules[k].sign))),
          phrase("the rule subtracts its points, as 减 does"), phrase("write 减 (or 加 to add)"));
    }
  }
}

// Gives one finding for each unknown kind, with the number of its rules, so a misspelt name shared
// by ten rules is reported once.
void kinds_never_read(const CheckReads& reads, std::vector<Finding>& findings) {
  const auto rows = reads.rows(
      "SELECT `类别名称`, COUNT(*) FROM kqgl_fsgz WHERE `类别名称` NOT IN ('迟到', '早退', '未打卡') GROUP BY `类别名称`");
  if (!rows) return;
  for (const report::Row& row : rows->rows) {
    findings.push_back({Severity::warning,
                        phrase("{rules} rules of the kind \"{kind}\", which the module never reads",
                               named("rules", row[1].value_or("0")), named("kind", CheckReads::shown(row[0]))),
                        "kqgl_fsgz", "类别名称", "类别名称 " + CheckReads::shown(row[0]), phrase("those rules never apply"),
                        phrase("write the kind as 迟到, 早退 or 未打卡")});
  }
}

}  // namespace

// Needs the columns found by schema_findings. If one of the four is missing, nothing is evaluated:
// that check has already reported it, and the statements here would be refused.
std::vector<Finding> rule_findings(const CheckReads& reads, const PresentColumns& present) {
  std::vector<Finding> findings;
  for (const char* column : {"类别名称", "符号表达式", "正负分", "分数表达式"}) {
    if (!present.has("kqgl_fsgz", column)) return findings;
  }
  for (const Kind& kind : kinds) {
    const auto table = report::read_rules(reads.connection(), to_gbk(kind.name));
    if (!table) continue;
    std::vector<Rule> rules;
    // The order read is kept because the play depends on it. The outcomes must start empty, since
    // block_findings appends to them and then indexes them by count. A kind without rules passes
    // through and adds nothing.
    for (const RuleRow& row : *table) rules.push_back({row.condition, row.sign, row.amount, {}});
    block_findings(reads, kind, rules, findings);
  }
  kinds_never_read(reads, findings);
  return findings;
}

}  // namespace kq::tool
