#include "scoring/daily_walk.h"

#include <algorithm>
#include <limits>

#include "data/number.h"
#include "data/text.h"
#include "scoring/holiday_calendar.h"

namespace kq {
namespace {

// The day's shift: from its first punch record, else the standing assignment, else the shift
// of the day before.
std::string find_shift(RunContext& run, const std::string& date_key, const std::string& shift_before) {
  if (run.reads.day_punch_count(date_key) != 0) return run.reads.first_punch_shift(date_key);
  if (run.reads.assignment_count() != 0) return run.reads.assigned_shift();
  return shift_before;
}

void read_shift(RunContext& run, WalkedDay& day) {
  day.workdays = run.reads.shift_workdays(day.shift_id);
  day.shift_content = run.reads.shift_content(day.shift_id);
}

bool is_working_day(const WalkedDay& day) {
  const int32_t weekday = weekday_number(text_to_datetime(day.date_key));
  return find_text(day.workdays, integer_to_text(weekday)) != -1;
}

// Missed punches of a counted day: those the shift expects beyond the day's records, never
// fewer than none, so that extra punches of one day cancel no missed punch of another.
int32_t count_missed(RunContext& run, WalkedDay& day) {
  std::size_t entries = 0;
  for_each_piece(day.shift_content, ":", [&entries](std::string_view) {
    ++entries;
    return true;
  });
  day.expected = static_cast<int32_t>(std::min<std::size_t>(entries, std::numeric_limits<int32_t>::max()));
  day.actual = run.reads.day_punch_count(day.date_key);
  const int64_t missed = int64_t{day.expected} - day.actual;
  return static_cast<int32_t>(std::clamp<int64_t>(missed, 0, std::numeric_limits<int32_t>::max()));
}

// The day's counts and flags before the walk fills them in.
void start_day(WalkedDay& day) {
  day.working_day = false;
  day.holiday = false;
  day.expected = 0;
  day.actual = 0;
  day.missed_added = 0;
}

int32_t saturating_add(int32_t a, int32_t b) {
  const int64_t sum = int64_t{a} + b;
  return static_cast<int32_t>(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max()));
}

}  // namespace

PhaseEnd walk_daily_schedule(RunContext& run) {
  const Datetime period_end = text_to_datetime(run.values.period_end_text);
  const int32_t day_count = calendar_dates_between(run.in.period_start, period_end);
  std::string shift_id;
  HolidayLookup own_holidays(run.values.holiday_dates);
  HolidayLookup* shared_holidays = run.reads.shared_holiday_lookup(run.values.holiday_dates);
  HolidayLookup& holidays = shared_holidays != nullptr ? *shared_holidays : own_holidays;
  Datetime current = run.in.period_start;
  // One day's findings, refilled for each day, so that their texts' buffers are made once.
  WalkedDay day;
  for (int32_t k = 1; k <= day_count; ++k, current = add_days(current, 1)) {
    start_day(day);
    day.date_key = run.date_key(current);
    shift_id = find_shift(run, day.date_key, shift_id);
    if (run.failed()) return run.failure();
    if (text_equal(shift_id, "")) {
      run.tell(&RunObserver::unscheduled_day, day.date_key);
      return PhaseEnd::unscheduled;
    }
    day.shift_id = shift_id;
    read_shift(run, day);
    if (run.failed()) return run.failure();
    day.working_day = is_working_day(day);
    day.holiday = holidays.contains(day.date_key);
    if (day.working_day && !day.holiday) {
      day.missed_added = count_missed(run, day);
      if (run.failed()) return run.failure();
      run.values.missed = saturating_add(run.values.missed, day.missed_added);
    }
    run.tell(&RunObserver::walked_day, day);
  }
  return PhaseEnd::completed;
}

}  // namespace kq
