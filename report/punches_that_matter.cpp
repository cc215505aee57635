/*
 * Gathers the punches of one run that were missing, late or early, and words them as JSON or as
 * notes. The run's findings arrive through walked_day and checked_punch; only afterwards can found
 * or every_punch be asked, since a missing punch is recognised by comparing the shift's entries
 * with all the punches of its day. Ids of categories are compared in GBK, as they came, while the
 * texts kept in a SheetPunch are converted to UTF-8 and cut to a limited length.
 */
#include "report/punches_that_matter.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <tuple>

#include <fmt/format.h>

#include "data/datetime.h"
#include "report/phrases.h"
#include "report/translation.h"
#include "report/visible_text.h"

namespace kq::report {
namespace {

using json = nlohmann::ordered_json;

// The shift's entries ("1,8时30分:2,17时30分") as category and moment, GBK.
std::vector<std::pair<std::string, std::string>> shift_entries(const std::string& content) {
  std::vector<std::pair<std::string, std::string>> entries;
  // The comparison includes the end, so empty content gives one entry with an empty category and
  // moment, and so does the end of a content that closes with a colon. Searching bytes works in
  // GBK, because ':' and ',' are never the second byte of a character there.
  for (std::size_t at = 0; at <= content.size();) {
    const std::size_t end = std::min(content.find(':', at), content.size());
    const std::string entry = content.substr(at, end - at);
    const std::size_t comma = entry.find(',');
    entries.emplace_back(entry.substr(0, comma), comma == std::string::npos ? "" : entry.substr(comma + 1));
    at = end + 1;
  }
  return entries;
}

// "08:00:00" as "08:00"; with its seconds when it has some.
std::string without_zero_seconds(const std::string& clock) {
  return clock.size() == 8 && clock.ends_with(":00") ? clock.substr(0, 5) : clock;
}

// A number of one or two digits followed by `unit` at the start of `text`, taken off it; else
// nothing, and the text as it was.
std::optional<int> number_before(std::string_view& text, std::string_view unit) {
  // Up to three digits are looked at although two are allowed, so that "123时" is refused as a
  // whole.
  std::size_t digits = 0;
  while (digits < std::min<std::size_t>(text.size(), 3) && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == 0 || digits > 2 || !text.substr(digits).starts_with(unit)) return std::nullopt;
  const int number = digits == 1 ? text[0] - '0' : (text[0] - '0') * 10 + (text[1] - '0');
  // Taken off only after the unit has matched, so a caller can try the next unit on the same text
  // when this one is absent.
  text.remove_prefix(digits + unit.size());
  return number;
}

// The module's expected moment (2007年1月5日8时30分) as the time of its day.
std::string expected_time(const std::string& gbk) {
  const std::optional<Datetime> moment = parse_datetime(gbk);
  // A moment that does not parse is shown as it stands. One that does loses the 11 characters of
  // its date and the blank after it.
  if (!moment) return visible_gbk(gbk);
  return without_zero_seconds(datetime_to_text(*moment).substr(11));
}

std::optional<int64_t> seconds_between(const std::string& punched_text, const std::string& expected_text) {
  const std::optional<Datetime> punched = parse_datetime(punched_text), expected = parse_datetime(expected_text);
  if (!punched || !expected) return std::nullopt;
  // A Datetime counts in days, so the difference is scaled to seconds and rounded to remove the
  // error of the fractions. The sign is dropped; whether the punch was late or early is told by
  // its finding.
  return std::llround(std::fabs(*punched - *expected) * 24 * 60 * 60);
}

// The most missing punches of a day that are named one by one; a shift that expects more is no
// shift a clerk reads punch by punch.
constexpr int32_t most_named = 16;

// A text from the database put in a note: at most `limit` bytes, cut on a character boundary.
std::string note_text(const std::string& utf8, std::size_t limit = 24) {
  if (utf8.size() <= limit) return utf8;
  // Bytes of the form 10xxxxxx continue a character, so the cut moves back to where one starts. In
  // a text of three-byte characters a limit of 64 falls on the second byte of the 22nd, and the
  // cut goes back to 63, after 21 whole characters. The "…" comes on top of the limit.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
  return utf8.substr(0, end) + "…";
}

// What a clerk calls the punch: the two remarks that the checks know by their meaning, any
// other by itself.
std::string punch_word(const std::optional<std::string>& remark, const Phrases& said) {
  if (!remark || remark->empty()) return said(N_("punch"));
  // These words are UTF-8, so the remark must already be in its visible form, not in GBK.
  if (*remark == "上班") return said(N_("clock-in"));
  if (*remark == "下班") return said(N_("clock-out"));
  return note_text(*remark);
}

// 822 seconds as "13 min 42 s", 840 as "14 min".
std::string spelled_duration(std::optional<int64_t> seconds, const Phrases& said) {
  if (!seconds) return "?";
  // Whole minutes are tested first, so 0 seconds reads "0 min". Then 42 has no minutes to name,
  // and 822 splits into 822 / 60 = 13 and a rest of 42.
  if (*seconds % 60 == 0) return said.format(N_("{minutes} min"), fmt::arg("minutes", *seconds / 60));
  if (*seconds < 60) return said.format(N_("{seconds} s"), fmt::arg("seconds", *seconds));
  return said.format(N_("{minutes} min {seconds} s"), fmt::arg("minutes", *seconds / 60), fmt::arg("seconds", *seconds % 60));
}

// A text from the database in its visible form, cut so that no table can blow up a sheet.
std::string kept_text(const std::string& gbk) { return note_text(visible_gbk(gbk), 64); }

PunchFinding finding_of(PunchVerdict verdict) {
  switch (verdict) {
    case PunchVerdict::late: return PunchFinding::late;
    case PunchVerdict::early: return PunchFinding::early;
    case PunchVerdict::on_time: return PunchFinding::on_time;
    case PunchVerdict::not_checked: break;
  }
  return PunchFinding::not_checked;
}

bool is_off(const SheetPunch& punch) { return punch.finding == PunchFinding::late || punch.finding == PunchFinding::early; }

// Day by day: a day's missing punches in the shift's order, then its punches by time (the run
// checks them category by category).
void in_order(std::vector<SheetPunch>& punches) {
  // False sorts before true, which puts a day's missing punches first. Their time is empty, so
  // they tie, and the stable sort keeps them in the shift's order. The dates compare correctly as
  // text because they are YYYY-MM-DD.
  std::stable_sort(punches.begin(), punches.end(), [](const SheetPunch& a, const SheetPunch& b) {
    return std::tuple(a.date, a.finding != PunchFinding::missing, a.time) <
           std::tuple(b.date, b.finding != PunchFinding::missing, b.time);
  });
}

// Null here means that there is no text; an empty one stays "". The overload for a plain string
// has no such difference and turns an empty text into null.
json text_or_null(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }
json text_or_null(const std::string& text) { return text.empty() ? json(nullptr) : json(text); }

}  // namespace

void PunchesThatMatter::walked_day(const WalkedDay& day) {
  // The shift's content stays in GBK, because missing() compares its categories with those of the
  // punches.
  if (day.missed_added > 0) days_missing_.push_back({visible_gbk(day.date_key), day.shift_content, day.missed_added});
}

void PunchesThatMatter::checked_punch(const CheckedPunch& punch) {
  const std::string time = visible_gbk(punch.punch_time);
  const std::string date = time.substr(0, 10);
  // Every punch is noted here, before the early return below, because an on-time punch answers its
  // shift entry as well; without it missing() would take that entry for a missed one.
  punched_.emplace_back(date, punch.punch_category);
  // The first remark seen for a category is kept, and later lends its words to a missing punch of
  // that category.
  if (!remarks_.contains(punch.punch_category)) remarks_.emplace(punch.punch_category, kept_text(punch.remark));
  SheetPunch checked;
  checked.finding = finding_of(punch.verdict);
  if (!every_punch_ && !is_off(checked)) return;
  checked.date = date;
  checked.category = kept_text(punch.punch_category);
  checked.remark = kept_text(punch.remark);
  checked.expected = punch.expected_moment.empty() ? "" : note_text(expected_time(punch.expected_moment), 64);
  // The time starts after the date and a blank, at position 11; a shorter text is kept whole.
  checked.time = time.size() > 11 ? time.substr(11) : time;
  // Measured from the punch's own texts, not from the cut and converted ones above.
  if (is_off(checked)) checked.seconds_off = seconds_between(punch.punch_time, punch.expected_moment);
  checked_.push_back(std::move(checked));
}

std::vector<SheetPunch> PunchesThatMatter::found(const RemarkLookup& remark_of) const {
  std::vector<SheetPunch> punches = missing(remark_of);
  // Filtered again, because an object made to keep every punch also holds those on time or not
  // checked.
  std::copy_if(checked_.begin(), checked_.end(), std::back_inserter(punches), is_off);
  in_order(punches);
  return punches;
}

std::vector<SheetPunch> PunchesThatMatter::every_punch() const {
  // No lookup is given, so a missing punch has a remark only if the run checked a punch of the
  // same category.
  std::vector<SheetPunch> punches = missing({});
  punches.insert(punches.end(), checked_.begin(), checked_.end());
  in_order(punches);
  return punches;
}

std::vector<SheetPunch> every_punch_of(const EmployeeRecord& record) {
  PunchesThatMatter punches(true);
  // Findings are replayed for scored records only; for another record the list is empty.
  if (record.scored) replay_findings(record.findings, punches);
  return punches.every_punch();
}

std::vector<SheetPunch> PunchesThatMatter::missing(const RemarkLookup& remark_of) const {
  const auto remark = [&](const std::string& category) -> std::optional<std::string> {
    // What the run itself read goes before the lookup, and is already cut. With neither, the
    // remark stays absent, which differs from an empty one.
    if (const auto known = remarks_.find(category); known != remarks_.end()) return known->second;
    const std::optional<std::string> looked_up = remark_of ? remark_of(category) : std::nullopt;
    return looked_up ? std::optional(note_text(*looked_up, 64)) : std::nullopt;
  };
  std::vector<SheetPunch> punches;
  for (const CountedDay& day : days_missing_) {
    // The shift's entries that no punch of the day answers, when they are as many as the walk
    // counted missing; else the day's punches do not tell which are missing.
    std::vector<SheetPunch> named;
    // A day with more than 16 missing punches gets no entries at all, so the comparison of the
    // counts below fails and the day becomes one unnamed entry.
    for (const auto& [category, moment] : day.missed <= most_named ? shift_entries(day.shift_content)
                                                                     : std::vector<std::pair<std::string, std::string>>{}) {
      // One punch answers all entries of its category on that date.
      if (std::find(punched_.begin(), punched_.end(), std::pair(day.date, category)) != punched_.end()) continue;
      SheetPunch missing;
      missing.date = day.date;
      missing.category = kept_text(category);
      missing.remark = remark(category);
      missing.expected = note_text(clock_time(visible_gbk(moment)), 64);
      named.push_back(std::move(missing));
    }
    // Take a shift with entries 1 and 2 and a walk that counted 1 missing. If category 1 was
    // punched, entry 2 alone is left and is named. If no punch of either was checked, two entries
    // are left for a count of 1, so both are dropped for one entry with count 1 and no category.
    if (static_cast<int32_t>(named.size()) != day.missed) {
      named.assign(1, SheetPunch{});
      named.front().date = day.date;
      named.front().count = day.missed;
    }
    punches.insert(punches.end(), named.begin(), named.end());
  }
  return punches;
}

std::string clock_time(const std::string& moment) {
  std::string_view rest = moment;
  // "17时30分" gives 17, then 30, then no seconds, and reads "17:30"; "8时" reads "08:00". The units
  // are UTF-8, so the text must have been converted from GBK. If the hours are absent or something
  // is left over at the end, the text is returned unchanged.
  const std::optional<int> hours = number_before(rest, "时");
  if (!hours) return moment;
  const std::optional<int> minutes = number_before(rest, "分");
  const std::optional<int> seconds = number_before(rest, "秒");
  if (!rest.empty()) return moment;
  return without_zero_seconds(fmt::format("{:02}:{:02}:{:02}", *hours, minutes.value_or(0), seconds.value_or(0)));
}

const char* finding_word(PunchFinding finding) {
  switch (finding) {
    case PunchFinding::missing: return "missing";
    case PunchFinding::late: return "late";
    case PunchFinding::early: return "early";
    case PunchFinding::on_time: return "on time";
    case PunchFinding::not_checked: return "not checked";
  }
  return "";
}

// Rounded to two decimals: 50 seconds are 0.8333 minutes, times 100 is 83.33, rounded 83, so 0.83.
double minutes_off(int64_t seconds) { return std::round(static_cast<double>(seconds) / 60 * 100) / 100; }

json punch_json(const SheetPunch& punch) {
  // Both branches are made json, as the conditional needs one type for a number and for null.
  const json minutes = punch.seconds_off ? json(minutes_off(*punch.seconds_off)) : json(nullptr);
  return {{"date", punch.date},
          {"verdict", finding_word(punch.finding)},
          {"count", punch.count},
          {"category", text_or_null(punch.category)},
          {"remark", text_or_null(punch.remark)},
          {"expected", text_or_null(punch.expected)},
          {"time", text_or_null(punch.time)},
          {"minutes_off", minutes},
          {"seconds_off", punch.seconds_off ? json(*punch.seconds_off) : json(nullptr)}};
}

// Whatever is neither missing nor late gets the wording for early, so this is meant for punches
// such as found() returns, not for those on time or not checked.
std::string punch_note(const SheetPunch& punch, const Phrases& said) {
  const std::string word = punch_word(punch.remark, said);
  const std::string expected = punch.expected.empty() ? "?" : note_text(punch.expected);
  if (punch.finding == PunchFinding::missing) {
    return said.format(N_("{punch} {expected} missing (category {category})"), fmt::arg("punch", word),
                       fmt::arg("expected", expected), fmt::arg("category", note_text(punch.category.value_or(""))));
  }
  // Cut to hours and minutes: a punch at 08:43:42 shows as 08:43, while the duration keeps its
  // seconds.
  const std::string time = note_text(punch.time.substr(0, 5));
  const std::string duration = spelled_duration(punch.seconds_off, said);
  if (punch.finding == PunchFinding::late) {
    return said.format(N_("{punch} {time} late by {duration} (expected {expected})"), fmt::arg("punch", word),
                       fmt::arg("time", time), fmt::arg("duration", duration), fmt::arg("expected", expected));
  }
  return said.format(N_("{punch} {time} early by {duration} (expected {expected})"), fmt::arg("punch", word),
                     fmt::arg("time", time), fmt::arg("duration", duration), fmt::arg("expected", expected));
}

namespace {

std::string unnamed_missing_note(int32_t count, int32_t expected, int32_t actual, const Phrases& said) {
  // One and many are two whole messages, not one with a changing word, so each can be translated
  // as a sentence; the named arguments let a translation change their order.
  if (count == 1) {
    return said.format(N_("1 punch missing: {expected} expected, {actual} punched (the day's punches do not tell which)"),
                       fmt::arg("expected", expected), fmt::arg("actual", actual));
  }
  return said.format(N_("{count} punches missing: {expected} expected, {actual} punched (the day's punches do not tell which)"),
                     fmt::arg("count", count), fmt::arg("expected", expected), fmt::arg("actual", actual));
}

}  // namespace

std::vector<std::string> day_punch_notes(const std::vector<SheetPunch>& punches, int32_t expected, int32_t actual,
                                         const Phrases& said) {
  std::vector<std::string> notes;
  for (const SheetPunch& punch : punches) {
    // A missing punch without a category is the entry missing() makes when it cannot tell which
    // punches are meant. The expected and actual counts are used for that note alone, so the
    // punches passed in must all be of the day they belong to.
    const bool unnamed = punch.finding == PunchFinding::missing && !punch.category;
    notes.push_back(unnamed ? unnamed_missing_note(punch.count, expected, actual, said) : punch_note(punch, said));
  }
  return notes;
}

}  // namespace kq::report
