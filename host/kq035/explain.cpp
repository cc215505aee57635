#include "host/kq035/explain.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <regex>

#include "data/datetime.h"
#include "data/text_encoding.h"
#include "host/kq035/answer.h"
#include "host/kq035/database_checks.h"
#include "host/kq035/tool_error.h"
#include "report/visible_text.h"

namespace kq::tool {
namespace {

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

// GBK texts cut to the limit on a character boundary, then put in their visible form (UTF-8);
// counts the cuts.
class TextCutter {
 public:
  std::string operator()(const std::string& gbk) {
    if (gbk.size() <= explained_text_limit) return report::visible_gbk(gbk);
    ++count_;
    longest_ = std::max(longest_, gbk.size());
    std::size_t end = 0;
    for (;;) {
      const std::size_t step = static_cast<unsigned char>(gbk[end]) >= 0x81 ? 2 : 1;
      if (end + step > explained_text_limit) break;
      end += step;
    }
    return report::visible_gbk(gbk.substr(0, end)) + "…";
  }
  json note() const { return {{"limit", explained_text_limit}, {"count", count_}, {"longest", longest_}}; }

 private:
  std::size_t count_ = 0, longest_ = 0;
};

// A score text as a JSON number when it is one, else as the text it is.
json score_value(const std::string& utf8) {
  static const std::regex number(R"(-?[0-9]+(\.[0-9]+)?)");
  if (!std::regex_match(utf8, number)) return utf8;
  if (utf8.find('.') == std::string::npos && utf8.size() < 16) return std::stoll(utf8);
  return std::stod(utf8);
}

// The module's expected moment (2007年1月5日8时30分) as 2007-01-05 08:30.
std::string readable_moment(const std::string& gbk) {
  const auto moment = parse_datetime(gbk);
  if (!moment) return report::visible_gbk(gbk);
  const std::string text = datetime_to_text(*moment);
  return text.substr(17) == "00" ? text.substr(0, 16) : text;
}

// Records each finding of the run, its texts in their visible form.
class RecordingObserver : public RunObserver {
 public:
  json holidays = json::array(), days = json::array(), punches = json::array(), rules = json::array();
  json full = nullptr;
  std::string unscheduled_date;  // the day the walk found no shift for
  TextCutter cut;

  explicit RecordingObserver(const Period& period) : period_(period) {}

  void holiday_period(const HolidayPeriod& holiday) override {
    const double first = std::floor(text_to_datetime(holiday.start_text));
    const double last = std::floor(text_to_datetime(holiday.end_text));
    holidays.push_back({{"start", cut(holiday.start_text)}, {"end", cut(holiday.end_text)},
                        {"days", holiday.day_count}, {"touches_period", first <= period_.end && last >= period_.start}});
  }
  void walked_day(const WalkedDay& day) override {
    const std::string workdays = cut(day.workdays);
    days.push_back({{"date", report::visible_gbk(day.date_key)}, {"shift", cut(day.shift_id)}, {"workdays", workdays},
                    {"weekdays", spelled_weekdays(workdays)}, {"shift_content", cut(day.shift_content)},
                    {"working_day", day.working_day}, {"holiday", day.holiday}, {"expected", day.expected},
                    {"actual", day.actual}, {"missed_added", day.missed_added}});
  }
  void checked_punch(const CheckedPunch& punch) override {
    const std::string time = cut(punch.punch_time);
    punches.push_back({{"date", time.substr(0, 10)}, {"time", time}, {"category", cut(punch.punch_category)},
                       {"remark", cut(punch.remark)}, {"shift", cut(punch.shift_id)},
                       {"walked_category", cut(punch.walked_category)},
                       {"expected", punch.expected_moment.empty() ? json(nullptr) : json(readable_moment(punch.expected_moment))},
                       {"expected_module_form", cut(punch.expected_moment)}, {"verdict", verdict_word(punch.verdict)},
                       {"sort_key", parse_datetime(punch.punch_time).value_or(0.0)}});
  }
  void unscheduled_day(const std::string& date_key) override { unscheduled_date = to_utf8(date_key); }
  void full_score(const std::string& score) override { full = score_value(cut(score)); }
  void rule_block(const RuleBlock& block) override {
    json trials = json::array();
    for (std::size_t i = 0; i < block.trials.size(); ++i) {
      trials.push_back({{"number", i + 1}, {"condition", cut(block.trials[i].condition)}, {"value", block.trials[i].value}});
    }
    rules.push_back({{"kind", cut(block.kind)}, {"count", block.count}, {"trials", trials},
                     {"applied", block.selected < 0 ? json(nullptr) : json(block.selected + 1)},
                     {"sign", cut(block.sign)}, {"amount_expression", cut(block.amount_expression)},
                     {"amount", block.amount}, {"score_before", score_value(cut(block.score_before))},
                     {"score_after", score_value(cut(block.score_after))}});
  }

  // The punches by time (the run checks them category by category).
  json punches_by_time() const {
    json sorted = punches;
    std::stable_sort(sorted.begin(), sorted.end(), [](const json& a, const json& b) {
      return a["sort_key"].get<double>() < b["sort_key"].get<double>();
    });
    for (json& punch : sorted) punch.erase("sort_key");
    return sorted;
  }

 private:
  Period period_;
};

// Why the daily walk found no shift on a day.
std::string unscheduled_reason(const Connection& connection, const std::string& employee, const std::string& date,
                               bool first_day) {
  const auto sources = day_shift_sources(connection, employee, date);
  if (!sources) return "the server would not say why";
  if (sources->first_punch_shift) return "the day's first punch record names no shift (班型编号 is empty)";
  if (sources->assignment_shift) return "no punch that day, and the standing assignment (kqgl_pdyy) names no shift";
  return std::string("no punch that day, no standing assignment (kqgl_pdyy)") +
         (first_day ? ", and no earlier day in the period to take a shift from" : "");
}

json unscheduled_day(const Connection& connection, const std::string& employee, const std::string& date,
                     const Period& period) {
  const bool first_day = date == datetime_to_text(period.start).substr(0, 10);
  return {{"date", date}, {"reason", unscheduled_reason(connection, to_utf8(employee), date, first_day)}};
}

}  // namespace

std::string spelled_weekdays(const std::string& workdays) {
  // Monday first; the daily walk numbers the days 1 (Sunday) to 7 (Saturday).
  static constexpr std::array<std::pair<char, const char*>, 7> week{
      {{'2', "Mon"}, {'3', "Tue"}, {'4', "Wed"}, {'5', "Thu"}, {'6', "Fri"}, {'7', "Sat"}, {'1', "Sun"}}};
  std::vector<std::string> runs;
  for (std::size_t i = 0; i < week.size();) {
    if (workdays.find(week[i].first) == std::string::npos) {
      ++i;
      continue;
    }
    std::size_t last = i;
    while (last + 1 < week.size() && workdays.find(week[last + 1].first) != std::string::npos) ++last;
    runs.push_back(last == i ? week[i].second : last == i + 1 ? fmt::format("{}, {}", week[i].second, week[last].second)
                                                              : fmt::format("{}–{}", week[i].second, week[last].second));
    i = last + 1;
  }
  if (runs.empty()) return "no weekday";
  std::string spelled = runs.front();
  for (std::size_t i = 1; i < runs.size(); ++i) spelled += ", " + runs[i];
  return spelled;
}

json explain_score(Connection& connection, report::EngineKind engine, const std::string& employee,
                   const std::string& operator_id, const Period& period) {
  report::EmployeeScorer scorer(engine, connection.get(), connection.handle(), operator_id, period.start, period.end,
                                {nullptr, connection.statement_limit_milliseconds()});
  report::EmployeeScore score;
  scorer.score({employee}, [&score](std::size_t, report::EmployeeScore&& scored) { score = std::move(scored); });
  if (!score.ok) {
    throw ToolError("cannot explain " + report::visible_gbk(employee) + ": " + report::visible_gbk(score.failure));
  }
  RecordingObserver observer(period);
  score.findings.replay(observer);
  const std::string answer = report::visible_gbk(score.answer);
  const AnswerKind kind = classify_answer(answer);
  return {{"employee", observer.cut(employee)},
          {"period", {{"start", datetime_to_text(period.start)}, {"end", datetime_to_text(period.end)}}},
          {"holidays", observer.holidays},
          {"days", observer.days},
          {"unscheduled_day", observer.unscheduled_date.empty()
                                  ? json(nullptr)
                                  : unscheduled_day(connection, employee, observer.unscheduled_date, period)},
          {"punches", observer.punches_by_time()},
          {"full_score", observer.full},
          {"rules", observer.rules},
          {"answer", answer},
          {"status", report::kind_word(kind)},
          {"cut_texts", observer.cut.note()}};
}

}  // namespace kq::tool
