#include "report/reader_dates.h"

#include "report/translation.h"

namespace kq::report {

std::string reader_date(int year, int month, int day) {
  // TRANSLATORS: a day; the zeros are padding, e.g. 2007-01-05.
  return tr_format("{year:04}-{month:02}-{day:02}", fmt::arg("year", year), fmt::arg("month", month), fmt::arg("day", day));
}

}  // namespace kq::report
