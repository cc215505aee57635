#include "report/reader_dates.h"

#include "report/translation.h"

namespace kq::report {

std::string reader_date(int year, int month, int day) {
  // TRANSLATORS: a day; the zeros are padding, e.g. 2007-01-05.
  return tr_format("{year:04}-{month:02}-{day:02}", fmt::arg("year", year), fmt::arg("month", month), fmt::arg("day", day));
}

std::string reader_month(int year, int month) {
  // TRANSLATORS: a month, e.g. 2007-01.
  return tr_format("{year:04}-{month:02}", fmt::arg("year", year), fmt::arg("month", month));
}

std::string reader_weekday(int weekday) {
  static const char* const names[] = {N_("Sun"), N_("Mon"), N_("Tue"), N_("Wed"), N_("Thu"), N_("Fri"), N_("Sat")};
  return tr(names[((weekday % 7) + 7) % 7]);
}

}  // namespace kq::report
