// The explanation laid out for people: the answer and why, the rule blocks, the days that
// matter, then the holidays of the period, the shifts and days walked, the day without a shift,
// the punches by time, and the answer again at the end. Its words are the reader's; the
// explanation's sentences came in the reader's words too (Phrases).
#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <vector>

#include "host/kq035/explain.h"
#include "host/kq035/period.h"
#include "report/text_width.h"
#include "report/translation.h"

namespace kq::tool {
namespace {

using nlohmann::json;
using report::tr;
using report::tr_format;

std::string yes_no(const json& flag) { return flag.get<bool>() ? tr("yes") : tr("no"); }

// The text padded with spaces to `width` terminal columns, on the left or on the right.
std::string left(const std::string& text, std::size_t width) {
  const std::size_t taken = report::display_width(text);
  return text + std::string(width > taken ? width - taken : 0, ' ');
}
std::string right(const std::string& text, std::size_t width) {
  const std::size_t taken = report::display_width(text);
  return std::string(width > taken ? width - taken : 0, ' ') + text;
}

std::string text_of(const json& value) {
  if (value.is_null()) return "-";
  return value.is_string() ? value.get<std::string>() : value.dump();
}

void append_holidays(const json& explanation, std::string& text) {
  text += tr("Holidays in the period:") + std::string("\n");
  std::size_t outside = 0, shown = 0;
  for (const json& period : explanation["holidays"]) {
    if (!period["touches_period"].get<bool>()) {
      ++outside;
      continue;
    }
    ++shown;
    const int days = period["days"].get<int>();
    const char* length = days == 1 ? N_("({days} day)") : N_("({days} days)");
    text += fmt::format("  {} .. {}  {}\n", period["start"].get<std::string>(), period["end"].get<std::string>(),
                        tr_format(length, fmt::arg("days", days)));
  }
  if (shown == 0) text += std::string("  ") + tr("none") + "\n";
  if (outside != 0) {
    text += "  " + tr_format("({outside} more outside the period; --format json lists them all)", fmt::arg("outside", outside)) + "\n";
  }
}

void append_shifts(const json& explanation, std::string& text) {
  std::map<std::string, const json*> shifts;
  for (const json& day : explanation["days"]) shifts.emplace(day["shift"].get<std::string>(), &day);
  if (shifts.empty()) return;
  text += tr("Shifts:") + std::string("\n");
  for (const auto& [id, day] : shifts) {
    text += fmt::format("  {}  {}  ({})  {}\n", id, spelled_weekdays((*day)["workdays"].get<std::string>(), Phrases(Phrases::reader)),
                        (*day)["workdays"].get<std::string>(), (*day)["shift_content"].get<std::string>());
  }
}

void append_days(const json& explanation, std::string& text) {
  // TRANSLATORS: the heads of the columns of the days walked, each as wide as its column or narrower.
  const std::string working = tr("working"), holiday = tr("holiday"), expected = tr("expected"), actual = tr("actual"),
                    missed = tr("missed");
  text += tr("Days:") + std::string("\n  ") + left(tr("date"), 10) + "  " + left(tr("shift"), 8) + "  " + left(working, 7) + "  " +
          left(holiday, 7) + "  " + right(expected, 8) + "  " + right(actual, 6) + "  " + right(missed, 6) + "\n";
  for (const json& day : explanation["days"]) {
    const bool counted = day["working_day"].get<bool>() && !day["holiday"].get<bool>();
    text += "  " + left(day["date"].get<std::string>(), 10) + "  " + left(day["shift"].get<std::string>(), 8) + "  " +
            left(yes_no(day["working_day"]), 7) + "  " + left(yes_no(day["holiday"]), 7) + "  " +
            right(counted ? std::to_string(day["expected"].get<int>()) : "-", 8) + "  " +
            right(counted ? std::to_string(day["actual"].get<int>()) : "-", 6) + "  " +
            right(std::to_string(day["missed_added"].get<int>()), 6) + "\n";
  }
  const json& unscheduled = explanation["unscheduled_day"];
  if (!unscheduled.is_null()) {
    text += "  " + left(unscheduled["date"].get<std::string>(), 10) + "  " +
            tr_format("no shift: {reason}", fmt::arg("reason", unscheduled["reason"].get<std::string>())) + "\n";
  }
}

void append_punches(const json& explanation, std::string& text) {
  text += tr("Punches, by time:") + std::string("\n");
  if (explanation["punches"].empty()) text += std::string("  ") + tr("none checked") + "\n";
  std::string date;
  for (const json& punch : explanation["punches"]) {
    const std::string time = punch["time"].get<std::string>();
    const std::string day = punch["date"].get<std::string>();
    const std::string verdict = punch["verdict"].get<std::string>();
    text += fmt::format("  {:<10}  {}  {}\n", day == date ? "" : day, time.size() > 11 ? time.substr(11) : time,
                        tr_format("category {category} ({remark}), shift {shift}, expected {expected}: {verdict}",
                                  fmt::arg("category", punch["category"].get<std::string>()),
                                  fmt::arg("remark", punch["remark"].get<std::string>()),
                                  fmt::arg("shift", punch["shift"].get<std::string>()),
                                  fmt::arg("expected", text_of(punch["expected"])),
                                  fmt::arg("verdict", tr(verdict))));
    date = day;
  }
}

void append_days_that_matter(const json& explanation, std::string& text) {
  text += tr("Days that matter:") + std::string("\n");
  const json& days = explanation["days_that_matter"];
  if (days.empty()) text += std::string("  ") + tr("none: every counted day has its punches, on time") + "\n";
  // Dated as the sentences date them; a day's further notes under its first.
  std::vector<std::string> dates;
  std::size_t width = 0;
  for (const json& day : days) {
    dates.push_back(reader_day(day["date"].get<std::string>()));
    width = std::max(width, report::display_width(dates.back()));
  }
  for (std::size_t i = 0; i < days.size(); ++i) {
    bool first = true;
    for (const json& note : days[i]["notes"]) {
      text += "  " + left(first ? dates[i] : "", width) + "  " + note.get<std::string>() + "\n";
      first = false;
    }
  }
}

std::string answer_line(const json& explanation) {
  const std::string answer = explanation["answer"].get<std::string>();
  const std::string status = explanation["status"].get<std::string>();
  std::string line = tr_format("Answer: {answer} ({status})", fmt::arg("answer", answer.empty() ? "\"\"" : answer),
                               fmt::arg("status", tr(status))) + "\n";
  if (explanation["reason"].is_string()) {
    line += tr_format("Why: {reason}", fmt::arg("reason", explanation["reason"].get<std::string>())) + "\n";
  }
  return line;
}

void append_rules(const json& explanation, std::string& text) {
  text += tr("Rules:") + std::string("\n");
  if (explanation["rules"].empty()) text += std::string("  ") + tr("none: the run ended before the rules") + "\n";
  for (const json& block : explanation["rules"]) {
    text += "  " + tr_format("{kind} (count {count}), score {score}:", fmt::arg("kind", block["kind"].get<std::string>()),
                             fmt::arg("count", block["count"].get<int>()), fmt::arg("score", text_of(block["score_before"]))) + "\n";
    for (const json& trial : block["trials"]) {
      text += "    " + tr_format("rule {number}: {condition}  ->  {value}", fmt::arg("number", trial["number"].get<int>()),
                                 fmt::arg("condition", trial["condition"].get<std::string>()),
                                 fmt::arg("value", trial["value"].get<int>())) + "\n";
    }
    if (block["applied"].is_null()) {
      text += std::string("    ") + tr("no rule held: score unchanged") + "\n";
    } else {
      text += "    " + tr_format("applied rule {number}: {sign} {amount_expression} = {amount}, score {before} -> {after}",
                                 fmt::arg("number", block["applied"].get<int>()), fmt::arg("sign", block["sign"].get<std::string>()),
                                 fmt::arg("amount_expression", block["amount_expression"].get<std::string>()),
                                 fmt::arg("amount", block["amount"].get<int>()), fmt::arg("before", text_of(block["score_before"])),
                                 fmt::arg("after", text_of(block["score_after"]))) + "\n";
    }
  }
}

}  // namespace

std::string explanation_text(const json& explanation) {
  std::string text = tr_format("Employee {employee}, {first} to {last}", fmt::arg("employee", explanation["employee"].get<std::string>()),
                               fmt::arg("first", reader_day(command_line_datetime(explanation["period"]["start"].get<std::string>()))),
                               fmt::arg("last", reader_day(command_line_datetime(explanation["period"]["end"].get<std::string>())))) + "\n";
  // The answer and why first, then the days that matter, then every finding of the run.
  text += answer_line(explanation);
  if (!explanation["full_score"].is_null()) {
    text += tr_format("Full score: {score}", fmt::arg("score", text_of(explanation["full_score"]))) + "\n";
  }
  append_rules(explanation, text);
  append_days_that_matter(explanation, text);
  append_holidays(explanation, text);
  append_shifts(explanation, text);
  append_days(explanation, text);
  append_punches(explanation, text);
  text += answer_line(explanation);
  const json& cut = explanation["cut_texts"];
  if (cut["count"].get<std::size_t>() != 0) {
    text += tr_format("Note: {count} texts longer than {limit} bytes were cut (the longest {longest} bytes)",
                      fmt::arg("count", cut["count"].get<std::size_t>()), fmt::arg("limit", cut["limit"].get<std::size_t>()),
                      fmt::arg("longest", cut["longest"].get<std::size_t>())) + "\n";
  }
  return text;
}

}  // namespace kq::tool
