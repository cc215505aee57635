#include "scoring/daily_walk.h"

#include <algorithm>
#include <limits>

#include "data/number.h"
#include "data/schema.h"
#include "data/text.h"
#include "scoring/holiday_calendar.h"

namespace kq {
namespace {

// The statements of one walked day.
struct DayStatements {
  std::string day_punches;
  std::string assignment;
};

DayStatements day_statements(const RunContext& run, const std::string& date_key) {
  const std::string employee = run.literal(run.in.employee);
  return {join({"select * from ", schema::punches, " where `", schema::punch_time, "` like ",
                run.literal(join({date_key, "%"})), " and `", schema::punch_employee, "`=", employee}),
          join({"select * from ", schema::assignments, " where `", schema::assignment_employee, "`=", employee})};
}

// The day's shift: from its first punch record, else the standing assignment, else the shift
// of the day before (left in `shift_id`).
void find_shift(RunContext& run, const DayStatements& statements, std::string& shift_id) {
  const int32_t day_punches = run.count_records(statements.day_punches);
  run.report();
  if (day_punches != 0) {
    shift_id = run.single_value(statements.day_punches, schema::punch_shift);
    run.report();
    return;
  }
  const int32_t assignments = run.count_records(statements.assignment);
  run.report();
  if (assignments != 0) {
    shift_id = run.single_value(statements.assignment, schema::assignment_shift);
    run.report();
  }
}

void read_shift(RunContext& run, WalkedDay& day) {
  const std::string statement = run.shift_statement(day.shift_id);
  day.workdays = run.single_value(statement, schema::shift_workdays);
  run.report();
  day.shift_content = run.single_value(statement, schema::shift_content);
  run.report();
}

bool is_working_day(const WalkedDay& day) {
  const int32_t weekday = weekday_number(text_to_datetime(day.date_key));
  return find_text(day.workdays, integer_to_text(weekday)) != -1;
}

// Missed punches of a counted day: those the shift expects beyond the day's records, never
// fewer than none, so that extra punches of one day cancel no missed punch of another.
int32_t count_missed(RunContext& run, const DayStatements& statements, WalkedDay& day) {
  day.expected = static_cast<int32_t>(std::min<std::size_t>(split_text(day.shift_content, ":").size(),
                                                            std::numeric_limits<int32_t>::max()));
  day.actual = run.count_records(statements.day_punches);
  run.report();
  const int64_t missed = int64_t{day.expected} - day.actual;
  return static_cast<int32_t>(std::clamp<int64_t>(missed, 0, std::numeric_limits<int32_t>::max()));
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
  Datetime current = run.in.period_start;
  for (int32_t k = 1; k <= day_count; ++k, current = add_days(current, 1)) {
    WalkedDay day;
    day.date_key = run.date_key(current);
    const DayStatements statements = day_statements(run, day.date_key);
    find_shift(run, statements, shift_id);
    if (run.failed()) return run.failure();
    if (text_equal(shift_id, "")) {
      run.tell(&RunObserver::unscheduled_day, day.date_key);
      return PhaseEnd::unscheduled;
    }
    day.shift_id = shift_id;
    read_shift(run, day);
    if (run.failed()) return run.failure();
    day.working_day = is_working_day(day);
    day.holiday = is_holiday(run.values, day.date_key);
    if (day.working_day && !day.holiday) {
      day.missed_added = count_missed(run, statements, day);
      if (run.failed()) return run.failure();
      run.values.missed = saturating_add(run.values.missed, day.missed_added);
    }
    run.tell(&RunObserver::walked_day, day);
  }
  return PhaseEnd::completed;
}

}  // namespace kq
