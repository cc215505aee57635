/* A host of the attendance module on 32-bit Windows, built from the module's archive alone: it
 * opens its GBK connection with the client library and calls the scoring routine, whose handle is
 * the connection itself.
 *
 *   score_employee HOST PORT DATABASE EMPLOYEE FIRST_DAY LAST_DAY     (days as YYYY-MM-DD)
 *
 * The answer is printed as the module gives it (GBK), followed by a newline. Built, with the
 * MariaDB Connector/C's include folder and libraries at hand:
 *   MinGW-w64: i686-w64-mingw32-gcc -o score_employee.exe score_employee.c -I. -IINCLUDE
 *                libkq035.dll.a libmariadb.dll -Wl,--enable-stdcall-fixup
 *   MSVC:      cl /Fescore_employee.exe score_employee.c /I. /IINCLUDE kq035.lib libmariadb.lib */
#include <mysql.h>
#include <stdio.h>
#include <stdlib.h>

#include "kq035.h"

/* A day "YYYY-MM-DD" at midnight as an OLE Automation date: days since 1899-12-30 in the
 * Gregorian calendar. */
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

int main(int argc, char** argv) {
  if (argc != 7) {
    fprintf(stderr, "usage: %s HOST PORT DATABASE EMPLOYEE FIRST_DAY LAST_DAY\n", argv[0]);
    return 2;
  }
  /* Linked with libmariadb.dll: the module finds the client library already loaded. */
  MYSQL* connection = mysql_init(NULL);
  mysql_options(connection, MYSQL_SET_CHARSET_NAME, "gbk");
  if (mysql_real_connect(connection, argv[1], "root", NULL, argv[3], (unsigned)atoi(argv[2]), NULL, 0) == NULL) {
    fprintf(stderr, "%s\n", mysql_error(connection));
    return 1;
  }

  /* The answer belongs to the module: valid until the next scoring call or unload. */
  const char* answer = kq_score((int32_t)(intptr_t)connection, argv[4], "consumer", ole_date(argv[5]),
                                ole_date(argv[6]));
  printf("%s\n", answer);

  mysql_close(connection);
  return 0;
}
