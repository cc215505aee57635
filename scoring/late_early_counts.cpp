#include "scoring/late_early_counts.h"

#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>

#include "data/text.h"

namespace kq {
namespace {

// A punch is late (or early) when it lies past (or before) its moment by any time at all: the
// interval counts whole seconds, so one second is already past this bound and only 0 is not.
constexpr double minute_threshold = 1e-7;

// The time after the comma of the first entry whose category (the text before its first comma)
// equals the punch's category; nothing when no entry has it.
std::optional<std::string> expected_time(std::string_view shift_content, std::string_view punch_category) {
  std::optional<std::string> time;
  for_each_piece(shift_content, ":", [&](std::string_view entry) {
    const int32_t comma = find_text(entry, ",");
    if (comma == -1 || !text_equal(entry.substr(0, static_cast<std::size_t>(comma - 1)), punch_category)) return true;
    time = right_part(entry, text_length(entry) - comma);
    return false;
  });
  return time;
}

// The expected time of the last shift content and punch category asked: the punches of a
// category mostly name one shift, so its content is split once for all of them.
class ExpectedTimes {
 public:
  const std::optional<std::string>& of(const std::string& shift_content, const std::string& punch_category) {
    if (!asked_ || shift_content != content_ || punch_category != category_) {
      content_ = shift_content;
      category_ = punch_category;
      time_ = expected_time(shift_content, punch_category);
      asked_ = true;
    }
    return time_;
  }

 private:
  bool asked_ = false;
  std::string content_, category_;
  std::optional<std::string> time_;
};

// A day written as 2007年1月5日: each number's decimal digits as integer_to_text writes them,
// each followed by its mark.
class ChineseDate {
 public:
  explicit ChineseDate(const CivilTime& day) {
    number(day.year, "年");
    number(day.month, "月");
    number(day.day, "日");
  }
  std::string_view text() const noexcept { return {bytes_, size_}; }

 private:
  void number(int32_t value, std::string_view mark) {
    size_ = static_cast<std::size_t>(std::to_chars(bytes_ + size_, bytes_ + sizeof bytes_, value).ptr - bytes_);
    std::memcpy(bytes_ + size_, mark.data(), mark.size());
    size_ += mark.size();
  }

  char bytes_[48];  // three numbers of 11 characters at most and their marks
  std::size_t size_ = 0;
};

// The punch day at the expected time; nothing when unusable. `text` gets it written as
// 2007年1月5日8时30分.
std::optional<Datetime> expected_moment(Datetime punch, const std::optional<std::string>& time, std::string& text) {
  if (!time || time->empty()) return std::nullopt;
  const CivilTime day = to_civil(punch);
  const std::optional<Datetime> moment = at_chinese_time(day, *time);
  if (!moment) return std::nullopt;
  text.assign(ChineseDate(day).text()).append(*time);
  return moment;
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

void check_punch(RunContext& run, ExpectedTimes& times, CheckedPunch& punch) {
  const std::optional<std::string>& time = times.of(run.reads.shift_content(punch.shift_id), punch.punch_category);
  const std::optional<Datetime> punched = parse_datetime(punch.punch_time);
  const std::optional<Datetime> expected =
      punched ? expected_moment(*punched, time, punch.expected_moment) : std::nullopt;
  if (!expected) punch.expected_moment.clear();
  punch.remark = run.reads.category_remark(punch.punch_category);
  punch.verdict = judge(punch, punched, expected);
  if (punch.verdict == PunchVerdict::late) ++run.values.late;
  if (punch.verdict == PunchVerdict::early) ++run.values.early;
}

PhaseEnd check_category(RunContext& run, ExpectedTimes& times, const std::string& category) {
  const std::string start_key = run.date_key(run.in.period_start);
  const std::string end_key = run.date_key(text_to_datetime(run.values.period_end_text));
  const std::vector<PunchRow>* rows = run.reads.category_punches(category, start_key, end_key);
  if (rows == nullptr) return run.refusal();
  // One punch's texts, refilled for each row, so that their buffers are made once.
  CheckedPunch punch;
  punch.walked_category = category;
  for (const PunchRow& row : *rows) {
    punch.shift_id = row.shift_id;
    punch.punch_category = row.category;
    punch.punch_time = row.time;
    check_punch(run, times, punch);
    if (run.failed()) return run.failure();
    run.tell(&RunObserver::checked_punch, punch);
  }
  return PhaseEnd::completed;
}

}  // namespace

PhaseEnd count_late_and_early(RunContext& run) {
  const TextList* categories = run.reads.punch_categories();
  if (categories == nullptr) return run.refusal();
  ExpectedTimes times;
  for (const std::string& category : *categories) {
    if (const PhaseEnd end = check_category(run, times, category); end != PhaseEnd::completed) return end;
  }
  return PhaseEnd::completed;
}

}  // namespace kq
