/* The OLE Automation date of a day at midnight, "YYYY-MM-DD": days since 1899-12-30 in the
 * Gregorian calendar, as the module's datetimes count them. */
#ifndef OLE_DATE_H
#define OLE_DATE_H

#include <stdio.h>

static double ole_date(const char* day) {
  int y, m, d;
  if (sscanf(day, "%d-%d-%d", &y, &m, &d) != 3) return 0.0;
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int year_of_era = y - era * 400;
  const int day_of_year = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097.0 + day_of_era - 693899.0; /* 693899: 1899-12-30 counted from 0000-03-01 */
}

#endif
