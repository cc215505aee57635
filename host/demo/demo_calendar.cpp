// The demo company's shifts and holidays: plain ASCII data, formatted with fmt.
#include <fmt/format.h>

#include <array>

#include "data/datetime.h"
#include "host/demo/demo_company.h"

namespace kq::demo {
namespace {

// Minutes since midnight: at(8, 30) is 510.
constexpr int at(int hour, int minute = 0) { return hour * 60 + minute; }

// The result is dereferenced without a check, so the date must be one that from_civil accepts.
int day_number(int year, int month, int day) { return static_cast<int>(*from_civil({year, month, day, 0, 0, 0})); }

// The first day of the Spring Festival, from a table of years, else a plausible date.
int spring_festival(int year) {
  constexpr std::array<std::array<int, 3>, 12> known{{{2006, 1, 29}, {2007, 2, 18}, {2008, 2, 7}, {2009, 1, 26},
                                                      {2010, 2, 14}, {2011, 2, 3}, {2012, 1, 23}, {2013, 2, 10},
                                                      {2014, 1, 31}, {2015, 2, 19}, {2016, 2, 8}, {2017, 1, 28}}};
  for (const auto& [known_year, month, day] : known) {
    if (known_year == year) return day_number(year, month, day);
  }
  // Reached for years outside 2006 to 2017, which get 1 February.
  return day_number(year, 2, 1);
}

DemoHoliday whole_days(int first_day, int last_day) {
  return {date_text(first_day), date_text(last_day), first_day, last_day};
}

// A period that starts and ends at a time of day; only the days in between are free.
DemoHoliday timed(int first_day, const char* start_time, int last_day, const char* end_time) {
  // The days on which the period starts and ends stay working days, so the covered range shrinks
  // by one at each end.
  return {date_text(first_day) + " " + start_time, date_text(last_day) + " " + end_time, first_day + 1,
          last_day - 1};
}

}  // namespace

// Zero padding gives each part a fixed width, so for four-digit years the order of the texts is
// the order of the dates.
std::string date_text(int day) {
  const CivilTime civil = to_civil(day);
  return fmt::format("{:04}-{:02}-{:02}", civil.year, civil.month, civil.day);
}

const std::vector<DemoShift>& demo_shifts() {
  // Built on the first call and kept for the whole run, so pointers to its elements stay valid.
  // The functions below pick shifts by position, so a new shift belongs at the end. Workdays
  // "23456" are Monday to Friday, "12345" Sunday to Thursday.
  static const std::vector<DemoShift> shifts{
      {"B01", "23456", {{clock_in_category, true, at(8, 30)}, {clock_out_category, false, at(17, 30)}}},
      {"B02", "23456",
       {{clock_in_category, true, at(8)}, {clock_out_category, false, at(12)},
        {afternoon_in_category, true, at(13, 30)}, {afternoon_out_category, false, at(17, 30)}}},
      {"B03", "12345", {{clock_in_category, true, at(9)}, {clock_out_category, false, at(18)}}},
      {"B04", "1234567", {{clock_in_category, true, at(7)}, {clock_out_category, false, at(19)}}},
  };
  return shifts;
}

const DemoShift& day_shift() { return demo_shifts()[0]; }
const DemoShift& two_break_shift() { return demo_shifts()[1]; }
const DemoShift& sunday_shift() { return demo_shifts()[2]; }
const DemoShift& guard_shift() { return demo_shifts()[3]; }

// Appends five periods a year in date order. None crosses a year's end, so a year's days need only
// that year's periods. A last year before the first gives an empty list.
std::vector<DemoHoliday> demo_holidays(int first_year, int last_year) {
  std::vector<DemoHoliday> holidays;
  for (int year = first_year; year <= last_year; ++year) {
    holidays.push_back(whole_days(day_number(year, 1, 1), day_number(year, 1, 3)));
    const int festival = spring_festival(year);
    // For 2007 the festival is 18 February: the text runs from 16 February noon to 24 February
    // 18:00, and the free days are 17 to 23 February.
    holidays.push_back(timed(festival - 2, "12:00:00", festival + 6, "18:00:00"));
    // Leaves 4 and 5 April as the free days.
    holidays.push_back(timed(day_number(year, 4, 3), "18:00:00", day_number(year, 4, 6), "08:00:00"));
    holidays.push_back(whole_days(day_number(year, 5, 1), day_number(year, 5, 7)));
    holidays.push_back(whole_days(day_number(year, 10, 1), day_number(year, 10, 7)));
  }
  return holidays;
}

}  // namespace kq::demo
