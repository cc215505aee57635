#include "scoring/holiday_calendar.h"

#include "data/number.h"
#include "data/text.h"

namespace kq {
namespace {

// Days of a period: the whole part of (end - start in days) + 1; a fraction is dropped.
int32_t holiday_day_count(const std::string& start_text, const std::string& end_text) {
  return whole_part(interval_days(text_to_datetime(end_text), text_to_datetime(start_text)) + 1);
}

void list_period(RunContext& run, const std::string& start_text, const std::string& end_text) {
  const int32_t days = holiday_day_count(start_text, end_text);
  for (int32_t j = 1; j <= days; ++j) {
    run.values.holiday_dates += run.date_key(add_days(text_to_datetime(start_text), j - 1));
  }
  run.tell(&RunObserver::holiday_period, HolidayPeriod{start_text, end_text, days});
}

}  // namespace

PhaseEnd read_holiday_calendar(RunContext& run) {
  const std::optional<std::vector<HolidayRow>> periods = run.reads.holidays();
  if (!periods) return run.refusal();
  for (const HolidayRow& period : *periods) list_period(run, period.start_text, period.end_text);
  return PhaseEnd::completed;
}

bool is_holiday(const RunValues& values, const std::string& date_key) {
  return find_text(values.holiday_dates, date_key) != -1;
}

}  // namespace kq
