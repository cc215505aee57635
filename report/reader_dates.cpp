#include "report/reader_dates.h"

#include "report/translation.h"

namespace kq::report {

std::string reader_date(int year, int month, int day) {
  // TRANSLATORS: a day; the zeros are padding, e.g. 2007-01-05.
  return tr_format("{year:04}-{month:02}-{day:02}", fmt::arg("year", year), fmt::arg("month", month), fmt::arg("day", day));
}

std::string reader_month(int year, int month) {
  // TRANSLATORS: a month; the zeros are padding, e.g. 2007-01.
  return tr_format("{year:04}-{month:02}", fmt::arg("year", year), fmt::arg("month", month));
}

std::string reader_weekday(int weekday_number, WeekdayForm form) {
  // TRANSLATORS: the weekdays, Sunday first.
  static constexpr const char* words[] = {N_("Sun"), N_("Mon"), N_("Tue"), N_("Wed"), N_("Thu"), N_("Fri"), N_("Sat")};
  // TRANSLATORS: the weekdays in the narrow column heads of a month's calendar, Sunday first.
  static constexpr const char* heads[] = {N_("Su"), N_("Mo"), N_("Tu"), N_("We"), N_("Th"), N_("Fr"), N_("Sa")};
  if (weekday_number < 1 || weekday_number > 7) return "";
  return tr((form == WeekdayForm::word ? words : heads)[weekday_number - 1]);
}

}  // namespace kq::report
