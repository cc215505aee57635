#include "host/kq035/explain.h"

#include <fmt/format.h>

#include "data/datetime.h"
#include "host/kq035/answer.h"
#include "report/visible_text.h"
#include "host/kq035/tool_error.h"

namespace kq::tool {
namespace {

using report::visible_gbk;

using nlohmann::json;

const char* verdict_word(PunchVerdict verdict) {
  switch (verdict) {
    case PunchVerdict::late: return "late";
    case PunchVerdict::early: return "early";
    case PunchVerdict::on_time: return "on time";
    case PunchVerdict::not_checked: return "not checked";
  }
  return "";
}

// Records each finding of the run, its texts in their visible form.
class RecordingObserver : public RunObserver {
 public:
  json holidays = json::array(), days = json::array(), punches = json::array(), rules = json::array();
  json full = nullptr;

  void holiday_period(const HolidayPeriod& period) override {
    holidays.push_back({{"start", visible_gbk(period.start_text)}, {"end", visible_gbk(period.end_text)},
                        {"days", period.day_count}});
  }
  void walked_day(const WalkedDay& day) override {
    days.push_back({{"date", visible_gbk(day.date_key)}, {"shift", visible_gbk(day.shift_id)},
                    {"workdays", visible_gbk(day.workdays)}, {"shift_content", visible_gbk(day.shift_content)},
                    {"working_day", day.working_day}, {"holiday", day.holiday}, {"expected", day.expected},
                    {"actual", day.actual}, {"missed_added", day.missed_added}});
  }
  void checked_punch(const CheckedPunch& punch) override {
    punches.push_back({{"walked_category", visible_gbk(punch.walked_category)}, {"shift", visible_gbk(punch.shift_id)},
                       {"category", visible_gbk(punch.punch_category)}, {"time", visible_gbk(punch.punch_time)},
                       {"remark", visible_gbk(punch.remark)}, {"expected", visible_gbk(punch.expected_moment)},
                       {"verdict", verdict_word(punch.verdict)}});
  }
  void full_score(const std::string& score) override { full = visible_gbk(score); }
  void rule_block(const RuleBlock& block) override {
    json trials = json::array();
    for (const RuleTrial& trial : block.trials) trials.push_back({{"condition", visible_gbk(trial.condition)}, {"value", trial.value}});
    rules.push_back({{"kind", visible_gbk(block.kind)}, {"count", block.count}, {"trials", trials},
                     {"applied", block.selected < 0 ? json(nullptr) : json(block.selected)},
                     {"sign", visible_gbk(block.sign)}, {"amount_expression", visible_gbk(block.amount_expression)},
                     {"amount", block.amount}, {"score_before", visible_gbk(block.score_before)},
                     {"score_after", visible_gbk(block.score_after)}});
  }
};

std::string yes_no(const json& flag) { return flag.get<bool>() ? "yes" : "no"; }

void append_holidays(const json& explanation, std::string& text) {
  text += "Holidays:\n";
  if (explanation["holidays"].empty()) text += "  none\n";
  for (const json& period : explanation["holidays"]) {
    text += fmt::format("  {} .. {}  ({} days)\n", period["start"].get<std::string>(), period["end"].get<std::string>(),
                        period["days"].get<int>());
  }
}

void append_days(const json& explanation, std::string& text) {
  text += "Days:\n  date        shift     working  holiday  expected  actual  missed\n";
  for (const json& day : explanation["days"]) {
    const bool counted = day["working_day"].get<bool>() && !day["holiday"].get<bool>();
    text += fmt::format("  {:<10}  {:<8}  {:<7}  {:<7}  {:>8}  {:>6}  {:>6}\n", day["date"].get<std::string>(),
                        day["shift"].get<std::string>(), yes_no(day["working_day"]), yes_no(day["holiday"]),
                        counted ? std::to_string(day["expected"].get<int>()) : "-",
                        counted ? std::to_string(day["actual"].get<int>()) : "-", day["missed_added"].get<int>());
  }
}

void append_punches(const json& explanation, std::string& text) {
  text += "Punches:\n";
  if (explanation["punches"].empty()) text += "  none checked\n";
  for (const json& punch : explanation["punches"]) {
    const std::string expected = punch["expected"].get<std::string>();
    text += fmt::format("  {}  category {} ({}), shift {}, expected {}: {}\n", punch["time"].get<std::string>(),
                        punch["category"].get<std::string>(), punch["remark"].get<std::string>(),
                        punch["shift"].get<std::string>(), expected.empty() ? "-" : expected,
                        punch["verdict"].get<std::string>());
  }
}

void append_rules(const json& explanation, std::string& text) {
  text += "Rules:\n";
  for (const json& block : explanation["rules"]) {
    text += fmt::format("  {} (count {}), score {}:\n", block["kind"].get<std::string>(), block["count"].get<int>(),
                        block["score_before"].get<std::string>());
    for (const json& trial : block["trials"]) {
      text += fmt::format("    tried {}  ->  {}\n", trial["condition"].get<std::string>(), trial["value"].get<int>());
    }
    if (block["applied"].is_null()) {
      text += "    no rule held: score unchanged\n";
    } else {
      text += fmt::format("    applied rule {}: {} {} = {}, score {} -> {}\n", block["applied"].get<int>() + 1,
                          block["sign"].get<std::string>(), block["amount_expression"].get<std::string>(),
                          block["amount"].get<int>(), block["score_before"].get<std::string>(),
                          block["score_after"].get<std::string>());
    }
  }
}

}  // namespace

json explain_score(Connection& connection, report::EngineKind engine, const std::string& employee,
                   const std::string& operator_id, const Period& period) {
  report::EmployeeScorer scorer(engine, connection.get(), connection.handle(), operator_id, period.start, period.end);
  report::EmployeeScore score;
  scorer.score({employee}, [&score](std::size_t, report::EmployeeScore&& scored) { score = std::move(scored); });
  if (!score.ok) throw ToolError("cannot explain " + visible_gbk(employee) + ": " + visible_gbk(score.failure));
  RecordingObserver observer;
  score.record.replay(observer);
  const std::string answer = visible_gbk(score.answer);
  return {{"employee", visible_gbk(employee)},
          {"period", {{"start", datetime_to_text(period.start)}, {"end", datetime_to_text(period.end)}}},
          {"holidays", observer.holidays},
          {"days", observer.days},
          {"punches", observer.punches},
          {"full_score", observer.full},
          {"rules", observer.rules},
          {"answer", answer},
          {"status", status_word(classify_answer(answer))}};
}

std::string explanation_text(const json& explanation) {
  std::string text = fmt::format("Employee {}, {} to {}\n", explanation["employee"].get<std::string>(),
                                 explanation["period"]["start"].get<std::string>(),
                                 explanation["period"]["end"].get<std::string>());
  append_holidays(explanation, text);
  append_days(explanation, text);
  append_punches(explanation, text);
  if (!explanation["full_score"].is_null()) text += "Full score: " + explanation["full_score"].get<std::string>() + "\n";
  append_rules(explanation, text);
  const std::string answer = explanation["answer"].get<std::string>();
  text += fmt::format("Answer: {} ({})\n", answer.empty() ? "\"\"" : answer, explanation["status"].get<std::string>());
  return text;
}

}  // namespace kq::tool
