#include "scoring/late_early_counts.h"

#include <optional>
#include <utility>

#include "data/number.h"
#include "data/text.h"

namespace kq {
namespace {

// A punch is late (or early) when it lies past (or before) its moment by any time at all: the
// interval counts whole seconds, so one second is already past this bound and only 0 is not.
constexpr double minute_threshold = 1e-7;

// The time after the comma of the first entry whose category (the text before its first comma)
// equals the punch's category; nothing when no entry has it.
std::optional<std::string> expected_time(const std::string& shift_content, const std::string& punch_category) {
  std::optional<std::string> time;
  for_each_piece(shift_content, ":", [&](std::string_view entry) {
    const int32_t comma = find_text(entry, ",");
    if (comma == -1 || !text_equal(entry.substr(0, static_cast<std::size_t>(comma - 1)), punch_category)) return true;
    time = right_part(entry, text_length(entry) - comma);
    return false;
  });
  return time;
}

// The punch day at the expected time, written as 2007年1月5日8时30分; nothing when unusable.
std::optional<Datetime> expected_moment(Datetime punch, const std::optional<std::string>& time, std::string& text) {
  if (!time || time->empty()) return std::nullopt;
  text = join({integer_to_text(year_of(punch)), "年", integer_to_text(month_of(punch)), "月",
               integer_to_text(day_of(punch)), "日", *time});
  return parse_datetime(text);
}

PunchVerdict judge(const CheckedPunch& punch, std::optional<Datetime> punched, std::optional<Datetime> expected) {
  if (!punched || !expected) return PunchVerdict::not_checked;
  if (text_equal(punch.remark, "上班")) {
    return interval_minutes(*punched, *expected) > minute_threshold ? PunchVerdict::late : PunchVerdict::on_time;
  }
  if (text_equal(punch.remark, "下班")) {
    return interval_minutes(*expected, *punched) > minute_threshold ? PunchVerdict::early : PunchVerdict::on_time;
  }
  return PunchVerdict::not_checked;
}

void check_punch(RunContext& run, CheckedPunch& punch) {
  const std::string shift_content = run.reads.shift_content(punch.shift_id);
  const std::optional<std::string> time = expected_time(shift_content, punch.punch_category);
  const std::optional<Datetime> punched = parse_datetime(punch.punch_time);
  std::string moment_text;
  const std::optional<Datetime> expected = punched ? expected_moment(*punched, time, moment_text) : std::nullopt;
  punch.remark = run.reads.category_remark(punch.punch_category);
  if (expected) punch.expected_moment = moment_text;
  punch.verdict = judge(punch, punched, expected);
  if (punch.verdict == PunchVerdict::late) ++run.values.late;
  if (punch.verdict == PunchVerdict::early) ++run.values.early;
}

PhaseEnd check_category(RunContext& run, const std::string& category) {
  const std::string start_key = run.date_key(run.in.period_start);
  const std::string end_key = run.date_key(text_to_datetime(run.values.period_end_text));
  std::optional<std::vector<PunchRow>> rows = run.reads.category_punches(category, start_key, end_key);
  if (!rows) return run.refusal();
  for (PunchRow& row : *rows) {
    CheckedPunch punch;
    punch.walked_category = category;
    punch.shift_id = std::move(row.shift_id);
    punch.punch_category = std::move(row.category);
    punch.punch_time = std::move(row.time);
    check_punch(run, punch);
    if (run.failed()) return run.failure();
    run.tell(&RunObserver::checked_punch, punch);
  }
  return PhaseEnd::completed;
}

}  // namespace

PhaseEnd count_late_and_early(RunContext& run) {
  const std::optional<TextList> categories = run.reads.punch_categories();
  if (!categories) return run.refusal();
  for (const std::string& category : *categories) {
    if (const PhaseEnd end = check_category(run, category); end != PhaseEnd::completed) return end;
  }
  return PhaseEnd::completed;
}

}  // namespace kq
