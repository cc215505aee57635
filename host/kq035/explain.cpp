#include "host/kq035/explain.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "data/datetime.h"
#include "data/text_encoding.h"
#include "host/kq035/answer.h"
#include "host/kq035/database_checks.h"
#include "host/kq035/tool_error.h"
#include "report/punches_that_matter.h"
#include "report/reader_dates.h"
#include "report/visible_text.h"

namespace kq::tool {
namespace {

using nlohmann::json;

// The verdicts as JSON holds them; the text shows them in the reader's words.
const char* verdict_word(PunchVerdict verdict) {
  switch (verdict) {
    case PunchVerdict::late: return N_("late");
    case PunchVerdict::early: return N_("early");
    case PunchVerdict::on_time: return N_("on time");
    case PunchVerdict::not_checked: return N_("not checked");
  }
  return "";
}

// A date of the explanation (YYYY-MM-DD) in a sentence, as the reader writes it.
std::string sentence_date(const std::string& date, const Phrases& said) {
  return said.in_reader_words() ? reader_day(date) : date;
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

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "-12", "97.5": an optional minus and digits, with or without a point and more digits.
bool is_plain_number(std::string_view text) {
  if (text.starts_with('-')) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  return all_digits(text.substr(0, point)) && (point == std::string_view::npos || all_digits(text.substr(point + 1)));
}

// A score text as a JSON number when it is one, else as the text it is.
json score_value(const std::string& utf8) {
  if (!is_plain_number(utf8)) return utf8;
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

// How many seconds a late punch came after, or an early one before, its expected moment.
json seconds_off(const CheckedPunch& punch) {
  if (punch.verdict != PunchVerdict::late && punch.verdict != PunchVerdict::early) return nullptr;
  const auto punched = parse_datetime(punch.punch_time);
  const auto expected = parse_datetime(punch.expected_moment);
  if (!punched || !expected) return nullptr;
  return static_cast<long long>(std::llround(std::fabs(*punched - *expected) * 24 * 60 * 60));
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
                       {"seconds_off", seconds_off(punch)},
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
                               bool first_day, const Phrases& said) {
  const auto sources = day_shift_sources(connection, employee, date);
  if (!sources) return said(N_("the server would not say why"));
  if (sources->first_punch_shift) return said(N_("the day's first punch record names no shift (班型编号 is empty)"));
  if (sources->assignment_shift) return said(N_("no punch that day, and the standing assignment (kqgl_pdyy) names no shift"));
  if (first_day) {
    return said(N_("no punch that day, no standing assignment (kqgl_pdyy), and no earlier day in the period to take a shift from"));
  }
  return said(N_("no punch that day, no standing assignment (kqgl_pdyy)"));
}

json unscheduled_day(const Connection& connection, const std::string& employee, const std::string& date,
                     const Period& period, const Phrases& said) {
  const bool first_day = date == datetime_to_text(period.start).substr(0, 10);
  return {{"date", date}, {"reason", unscheduled_reason(connection, to_utf8(employee), date, first_day, said)}};
}

// The punches that matter, with the remark of a category that no punch of the run had read
// from the database.
std::vector<report::SheetPunch> punches_that_matter(Connection& connection, const report::EmployeeScore& score) {
  report::PunchesThatMatter punches;
  score.findings.replay(punches);
  return punches.found([&connection](const std::string& category) -> std::optional<std::string> {
    const auto remark = category_remark(connection, to_utf8(category));
    if (!remark) return std::nullopt;
    return report::visible(*remark);
  });
}

// The days a clerk looks at first: punches missing, late or early, and the day without a shift.
json days_that_matter(const RecordingObserver& observer, const std::vector<report::SheetPunch>& punches,
                      const json& unscheduled, const Phrases& said) {
  json days = json::array();
  for (const json& day : observer.days) {
    std::vector<report::SheetPunch> of_day;
    std::copy_if(punches.begin(), punches.end(), std::back_inserter(of_day),
                 [&day](const report::SheetPunch& punch) { return punch.date == day["date"]; });
    if (of_day.empty()) continue;
    days.push_back({{"date", day["date"]},
                    {"notes", report::day_punch_notes(of_day, day["expected"].get<int32_t>(), day["actual"].get<int32_t>(),
                                                      said)}});
  }
  if (!unscheduled.is_null()) {
    const std::string note = said.format(N_("no shift: {reason}"), fmt::arg("reason", unscheduled["reason"].get<std::string>()));
    days.push_back({{"date", unscheduled["date"]}, {"notes", {note}}});
  }
  return days;
}

// The last phase whose findings the run recorded, for a run the server stopped.
std::string last_finding(const RecordingObserver& observer, const Phrases& said) {
  if (!observer.rules.empty()) {
    return said.format(N_("after the rules of {kind}"), fmt::arg("kind", observer.rules.back()["kind"].get<std::string>()));
  }
  if (!observer.full.is_null()) return said(N_("after the full score, reading the rules"));
  if (!observer.punches.empty()) return said(N_("after the punch checks, reading the full score"));
  if (!observer.days.empty()) return said(N_("after the walk of the days, checking the punches"));
  if (!observer.holidays.empty()) return said(N_("after the holidays, walking the days"));
  return said(N_("before any finding, reading the holidays"));
}

// Why the answer is what it is, for the answers that are not a score; null for a score.
json reason_of(AnswerKind kind, Connection& connection, const RecordingObserver& observer, const json& unscheduled,
               const Phrases& said) {
  switch (kind) {
    case AnswerKind::exempt: return said(N_("exempt from clocking: listed in kqgl_mqry (免签人员编号)"));
    case AnswerKind::unscheduled:
      if (unscheduled.is_null()) return said(N_("a day of the period has no shift"));
      return said.format(N_("no shift on {date}: {reason}"),
                         fmt::arg("date", sentence_date(unscheduled["date"].get<std::string>(), said)),
                         fmt::arg("reason", unscheduled["reason"].get<std::string>()));
    case AnswerKind::empty: {
      const std::string after = last_finding(observer, said);
      if (mysql_ping(connection.get()) != 0) {
        return said.format(N_("the server refused a statement {after}: the connection to the server was lost"),
                           fmt::arg("after", after));
      }
      if (const auto refusal = refused_table(connection)) {
        return said.format(N_("the server refused a statement {after}: {refusal}"), fmt::arg("after", after),
                           fmt::arg("refusal", *refusal));
      }
      return said.format(N_("the server refused a statement {after}: the attendance tables can all be read, so it may be a "
                            "rule expression of kqgl_fsgz"),
                         fmt::arg("after", after));
    }
    case AnswerKind::score:
    case AnswerKind::failed: break;
  }
  return nullptr;
}

}  // namespace

std::string spelled_weekdays(const std::string& workdays, const Phrases& said) {
  // Monday first; the daily walk numbers the days 1 (Sunday) to 7 (Saturday).
  static constexpr std::array<char, 7> week{'2', '3', '4', '5', '6', '7', '1'};
  const auto name = [&said](char digit) {
    static constexpr const char* english[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    const int number = digit - '0';
    return said.in_reader_words() ? report::reader_weekday(number) : std::string(english[number - 1]);
  };
  // TRANSLATORS: between the weekdays of a shift, e.g. Mon, Wed.
  const std::string separator = said(N_(", "));
  std::vector<std::string> runs;
  for (std::size_t i = 0; i < week.size();) {
    if (workdays.find(week[i]) == std::string::npos) {
      ++i;
      continue;
    }
    std::size_t last = i;
    while (last + 1 < week.size() && workdays.find(week[last + 1]) != std::string::npos) ++last;
    const std::string first = name(week[i]), final = name(week[last]);
    runs.push_back(last == i       ? first
                   : last == i + 1 ? first + separator + final
                                   // TRANSLATORS: a run of weekdays, e.g. Mon–Fri.
                                   : said.format(N_("{first}–{last}"), fmt::arg("first", first), fmt::arg("last", final)));
    i = last + 1;
  }
  if (runs.empty()) return said(N_("no weekday"));
  std::string spelled = runs.front();
  for (std::size_t i = 1; i < runs.size(); ++i) spelled += separator + runs[i];
  return spelled;
}

json explain_score(Connection& connection, report::EngineKind engine, const std::string& employee,
                   const std::string& operator_id, const Period& period, const Phrases& said) {
  report::EmployeeScorer scorer(engine, connection.get(), connection.handle(), operator_id, period.start, period.end,
                                {nullptr, connection.statement_limit_milliseconds()});
  report::EmployeeScore score;
  scorer.score({employee}, [&score](std::size_t, report::EmployeeScore&& scored) { score = std::move(scored); });
  if (!score.ok) {
    throw ToolError(report::tr_format("cannot explain {employee}: {failure}", fmt::arg("employee", report::visible_gbk(employee)),
                                      fmt::arg("failure", report::visible_gbk(score.failure))));
  }
  RecordingObserver observer(period);
  score.findings.replay(observer);
  const std::string answer = report::visible_gbk(score.answer);
  const AnswerKind kind = classify_answer(answer);
  const json unscheduled = observer.unscheduled_date.empty()
                               ? json(nullptr)
                               : unscheduled_day(connection, employee, observer.unscheduled_date, period, said);
  const json reason = reason_of(kind, connection, observer, unscheduled, said);
  const json punches = observer.punches_by_time();
  const std::vector<report::SheetPunch> that_matter = punches_that_matter(connection, score);
  json that_matter_json = json::array();
  for (const report::SheetPunch& punch : that_matter) that_matter_json.push_back(json(report::punch_json(punch)));
  return {{"employee", observer.cut(employee)},
          {"period", {{"start", datetime_to_text(period.start)}, {"end", datetime_to_text(period.end)}}},
          {"holidays", observer.holidays},
          {"days", observer.days},
          {"unscheduled_day", unscheduled},
          {"punches", punches},
          {"punches_that_matter", that_matter_json},
          {"days_that_matter", days_that_matter(observer, that_matter, unscheduled, said)},
          {"full_score", observer.full},
          {"rules", observer.rules},
          {"answer", answer},
          {"status", report::kind_word(kind)},
          {"reason", reason},
          {"cut_texts", observer.cut.note()}};
}

}  // namespace kq::tool
