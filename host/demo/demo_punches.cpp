/*
 * Generates one employee's punch rows, day by day over the calendar. The member's role decides
 * which days count, and helpers draw times, gaps and repeats from a single generator seeded by the
 * member. Each draw advances that generator, so adding or removing one changes the employee's
 * later punches but nobody else's. Rows only gather in the caller's batch, which the caller must
 * finish.
 */
#include "host/demo/demo_punches.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

#include "data/datetime.h"
#include "host/demo/demo_random.h"

namespace kq::demo {
namespace {

struct PunchDay {
  int year, month, day;
};

// A punch's minute of the day: on time, late or early as the member's habits draw it.
int punch_minute(const ShiftEntry& entry, const StaffMember& member, DemoRandom& random) {
  if (entry.clock_in) {
    // For an 08:30 start, a late punch falls from 08:31 to 09:15 and a normal one from 08:10 to
    // 08:29.
    if (random.chance(member.late)) return entry.minute_of_day + random.between(1, 45);
    return entry.minute_of_day - random.between(1, 20);
  }
  // For a 17:30 end, an early punch falls from 16:30 to 17:29 and a normal one from 17:30 to
  // 18:10.
  if (random.chance(member.early)) return entry.minute_of_day - random.between(1, 60);
  return entry.minute_of_day + random.between(0, 40);
}

void write_punch(const StaffMember& member, const PunchDay& day, int minute, int second, const char* shift_id,
                 const char* category, BatchInsert& rows) {
  // Keeps the punch on its own day: minute 1441 would otherwise print as 24:01.
  minute = std::clamp(minute, 0, 24 * 60 - 1);
  // The buffer keeps its capacity between punches; reusing it is possible because the batch copies
  // the text.
  thread_local std::string row;
  row.clear();
  // The time text is 19 characters long, the exact width of its CHAR(19) column.
  fmt::format_to(std::back_inserter(row), "('{}','{:04}-{:02}-{:02} {:02}:{:02}:{:02}','{}','{}')", member.id, day.year,
                 day.month, day.day, minute / 60, minute % 60, second, shift_id, category);
  rows.row(row);
}

// The member's records of one working day: some missing, some twice.
void write_day(const StaffMember& member, const DemoShift& shift, const char* shift_id, const PunchDay& day,
               DemoRandom& random, BatchInsert& rows) {
  for (std::size_t i = 0; i < shift.entries.size(); ++i) {
    const ShiftEntry& entry = shift.entries[i];
    // A guard's first clock-in is always there: it names the day's shift.
    const bool keeps_shift_known = member.role == StaffRole::punch_derived && i == 0;
    // A guard's first entry makes no draw here. A skipped entry also skips the draws for its time
    // and its repeat.
    if (!keeps_shift_known && random.chance(member.missing)) continue;
    const int minute = punch_minute(entry, member, random);
    write_punch(member, day, minute, random.between(0, 59), shift_id, entry.category, rows);
    if (random.chance(member.duplicate)) {
      // The repeat comes one to three minutes after the first punch, with the same category and
      // seconds drawn anew.
      write_punch(member, day, minute + random.between(1, 3), random.between(0, 59), shift_id, entry.category, rows);
    }
  }
}

bool works_on(const DemoShift& shift, int day) {
  // Turns the weekday into its digit: a Monday gives '2', which "23456" contains, and a Sunday
  // gives '1', which it does not.
  const char weekday = static_cast<char>('0' + weekday_number(day));
  return std::string_view(shift.workdays).find(weekday) != std::string_view::npos;
}

// The unscheduled member clocks in on a few Mondays under no shift at all.
void write_unscheduled(const StaffMember& member, const DemoCalendar& calendar, DemoRandom& random,
                       BatchInsert& rows) {
  for (int day = calendar.first_day; day < calendar.end_day; ++day) {
    // Weekday 2 is Monday. Mondays outside the holidays each get one punch from 09:00 to 09:30,
    // with an empty shift text.
    if (weekday_number(day) != 2 || calendar.is_free(day)) continue;
    const CivilTime civil = to_civil(day);
    write_punch(member, {civil.year, civil.month, civil.day}, 9 * 60 + random.between(0, 30), random.between(0, 59),
                "", clock_in_category, rows);
  }
}

}  // namespace

bool DemoCalendar::is_free(int day) const noexcept {
  // Both ends count as free; a period whose last day lies before its first matches no day.
  return std::any_of(holidays.begin(), holidays.end(),
                     [day](const DemoHoliday& holiday) { return holiday.first_day <= day && day <= holiday.last_day; });
}

void write_punches(const StaffMember& member, const DemoCalendar& calendar, BatchInsert& rows) {
  DemoRandom random(member.seed);
  if (member.role == StaffRole::exempt) return;
  // Has to leave before the loop, which dereferences the shift: this role has none.
  if (member.role == StaffRole::unscheduled) return write_unscheduled(member, calendar, random, rows);
  const bool guard = member.role == StaffRole::punch_derived;
  for (int day = calendar.first_day; day < calendar.end_day; ++day) {
    // Guards work through holidays; the other members reaching this loop skip them.
    if (!works_on(*member.shift, day) || (!guard && calendar.is_free(day))) continue;
    const CivilTime civil = to_civil(day);
    write_day(member, *member.shift, member.shift->id, {civil.year, civil.month, civil.day}, random, rows);
  }
}

}  // namespace kq::demo
