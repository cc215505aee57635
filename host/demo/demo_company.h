// The demo company's fixed tables: shifts, punch categories, the full score, the score rules
// and the holiday calendar. Only write_company_tables holds GBK texts (demo_company.cpp).
#pragma once

#include <string>
#include <vector>

#include "host/demo/batch_insert.h"

namespace kq::demo {

// Punch categories: morning clock-in and clock-out, and those after a midday break, so that each
// entry of a shift has a category of its own.
inline constexpr char clock_in_category[] = "1";
inline constexpr char clock_out_category[] = "2";
inline constexpr char afternoon_in_category[] = "3";
inline constexpr char afternoon_out_category[] = "4";

struct ShiftEntry {
  const char* category;
  bool clock_in = true;
  int minute_of_day = 0;
};

struct DemoShift {
  const char* id;
  const char* workdays;  // weekday digits, 1 = Sunday
  std::vector<ShiftEntry> entries;
};

// The day shift, the two-break shift, the Sunday-to-Thursday shift and the guards' all-week shift.
const std::vector<DemoShift>& demo_shifts();
const DemoShift& day_shift();
const DemoShift& two_break_shift();
const DemoShift& sunday_shift();
const DemoShift& guard_shift();

// A holiday period: its texts as stored and the whole days (OLE day numbers) it covers.
struct DemoHoliday {
  std::string start_text, end_text;
  int first_day = 0, last_day = 0;
};

// New Year, Spring Festival, Qingming, Labour Day and National Day of each year.
std::vector<DemoHoliday> demo_holidays(int first_year, int last_year);

// "2007-01-05" of an OLE day number.
std::string date_text(int day);

// Fills every table but the punches, the assignments and the exemptions.
void write_company_tables(const std::vector<DemoHoliday>& holidays, const Execute& execute);

}  // namespace kq::demo
