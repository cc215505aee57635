// The explanation laid out for people: the answer and why, the rule blocks, the days that
// matter, then the holidays of the period, the shifts and days walked, the day without a shift,
// the punches by time, and the answer again at the end.
#include <fmt/format.h>

#include <map>

#include "host/kq035/explain.h"
#include "report/punches_that_matter.h"

namespace kq::tool {
namespace {

using nlohmann::json;

std::string yes_no(const json& flag) { return flag.get<bool>() ? "yes" : "no"; }

std::string text_of(const json& value) {
  if (value.is_null()) return "-";
  return value.is_string() ? value.get<std::string>() : value.dump();
}

void append_holidays(const json& explanation, std::string& text) {
  text += "Holidays in the period:\n";
  std::size_t outside = 0, shown = 0;
  for (const json& period : explanation["holidays"]) {
    if (!period["touches_period"].get<bool>()) {
      ++outside;
      continue;
    }
    ++shown;
    const int days = period["days"].get<int>();
    text += fmt::format("  {} .. {}  ({} day{})\n", period["start"].get<std::string>(), period["end"].get<std::string>(),
                        days, days == 1 ? "" : "s");
  }
  if (shown == 0) text += "  none\n";
  if (outside != 0) text += fmt::format("  ({} more outside the period; --format json lists them all)\n", outside);
}

void append_shifts(const json& explanation, std::string& text) {
  std::map<std::string, const json*> shifts;
  for (const json& day : explanation["days"]) shifts.emplace(day["shift"].get<std::string>(), &day);
  if (shifts.empty()) return;
  text += "Shifts:\n";
  for (const auto& [id, day] : shifts) {
    text += fmt::format("  {}  {}  ({})  {}\n", id, (*day)["weekdays"].get<std::string>(),
                        (*day)["workdays"].get<std::string>(), (*day)["shift_content"].get<std::string>());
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
  const json& unscheduled = explanation["unscheduled_day"];
  if (!unscheduled.is_null()) {
    text += fmt::format("  {:<10}  no shift: {}\n", unscheduled["date"].get<std::string>(),
                        unscheduled["reason"].get<std::string>());
  }
}

void append_punches(const json& explanation, std::string& text) {
  text += "Punches, by time:\n";
  if (explanation["punches"].empty()) text += "  none checked\n";
  std::string date;
  for (const json& punch : explanation["punches"]) {
    const std::string time = punch["time"].get<std::string>();
    const std::string day = punch["date"].get<std::string>();
    text += fmt::format("  {:<10}  {}  category {} ({}), shift {}, expected {}: {}\n", day == date ? "" : day,
                        time.size() > 11 ? time.substr(11) : time, punch["category"].get<std::string>(),
                        punch["remark"].get<std::string>(), punch["shift"].get<std::string>(), text_of(punch["expected"]),
                        punch["verdict"].get<std::string>());
    date = day;
  }
}

// A day's notes in the reader's language, from its punches; the notes as they are for a day
// without punches (the day without a shift).
std::vector<std::string> readable_notes(const json& explanation, const json& day_that_matters) {
  std::vector<report::SheetPunch> punches;
  for (const json& punch : explanation["punches_that_matter"]) {
    if (punch["date"] == day_that_matters["date"]) punches.push_back(report::punch_of_json(punch));
  }
  if (punches.empty()) return day_that_matters["notes"].get<std::vector<std::string>>();
  int32_t expected = 0, actual = 0;
  for (const json& day : explanation["days"]) {
    if (day["date"] != day_that_matters["date"]) continue;
    expected = day["expected"].get<int32_t>();
    actual = day["actual"].get<int32_t>();
  }
  return report::day_punch_notes(punches, expected, actual, report::NoteLanguage::reader);
}

void append_days_that_matter(const json& explanation, std::string& text) {
  text += "Days that matter:\n";
  if (explanation["days_that_matter"].empty()) text += "  none: every counted day has its punches, on time\n";
  for (const json& day : explanation["days_that_matter"]) {
    const std::string date = day["date"].get<std::string>();
    bool first = true;
    for (const std::string& note : readable_notes(explanation, day)) {
      text += fmt::format("  {:<10}  {}\n", first ? date : "", note);
      first = false;
    }
  }
}

std::string answer_line(const json& explanation) {
  const std::string answer = explanation["answer"].get<std::string>();
  std::string line = fmt::format("Answer: {} ({})\n", answer.empty() ? "\"\"" : answer, explanation["status"].get<std::string>());
  if (explanation["reason"].is_string()) line += "Why: " + explanation["reason"].get<std::string>() + "\n";
  return line;
}

void append_rules(const json& explanation, std::string& text) {
  text += "Rules:\n";
  if (explanation["rules"].empty()) text += "  none: the run ended before the rules\n";
  for (const json& block : explanation["rules"]) {
    text += fmt::format("  {} (count {}), score {}:\n", block["kind"].get<std::string>(), block["count"].get<int>(),
                        text_of(block["score_before"]));
    for (const json& trial : block["trials"]) {
      text += fmt::format("    rule {}: {}  ->  {}\n", trial["number"].get<int>(), trial["condition"].get<std::string>(),
                          trial["value"].get<int>());
    }
    if (block["applied"].is_null()) {
      text += "    no rule held: score unchanged\n";
    } else {
      text += fmt::format("    applied rule {}: {} {} = {}, score {} -> {}\n", block["applied"].get<int>(),
                          block["sign"].get<std::string>(), block["amount_expression"].get<std::string>(),
                          block["amount"].get<int>(), text_of(block["score_before"]), text_of(block["score_after"]));
    }
  }
}

}  // namespace

std::string explanation_text(const json& explanation) {
  std::string text = fmt::format("Employee {}, {} to {}\n", explanation["employee"].get<std::string>(),
                                 explanation["period"]["start"].get<std::string>().substr(0, 10),
                                 explanation["period"]["end"].get<std::string>().substr(0, 10));
  // The answer and why first, then the days that matter, then every finding of the run.
  text += answer_line(explanation);
  if (!explanation["full_score"].is_null()) text += "Full score: " + text_of(explanation["full_score"]) + "\n";
  append_rules(explanation, text);
  append_days_that_matter(explanation, text);
  append_holidays(explanation, text);
  append_shifts(explanation, text);
  append_days(explanation, text);
  append_punches(explanation, text);
  text += answer_line(explanation);
  const json& cut = explanation["cut_texts"];
  if (cut["count"].get<std::size_t>() != 0) {
    text += fmt::format("Note: {} texts longer than {} bytes were cut (the longest {} bytes)\n",
                        cut["count"].get<std::size_t>(), cut["limit"].get<std::size_t>(), cut["longest"].get<std::size_t>());
  }
  return text;
}

}  // namespace kq::tool
