/* A host of the attendance module on 32-bit Windows, built with MinGW-w64 from the module's
 * archive alone (kq035.h and libkq035.dll.a): it loads the client library, opens its GBK
 * connection and calls the scoring routine, whose handle is the connection itself.
 *
 *   score_employee HOST PORT DATABASE EMPLOYEE FIRST_DAY LAST_DAY     (days as YYYY-MM-DD)
 *
 * The answer is printed as the module gives it (GBK), followed by a newline. */
#include <mysql.h>
#include <stdio.h>
#include <stdlib.h>

#include "kq035.h"
#include "ole_date.h"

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
