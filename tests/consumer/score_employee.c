/* A host of the attendance module on Linux, as an integrator writes one: it opens its GBK
 * connection, registers it with the common-service library, loads the module with dlopen, finds
 * the scoring routine by its GBK name and prints one employee's score over a period.
 *
 *   score_employee SOCKET DATABASE EMPLOYEE FIRST_DAY LAST_DAY     (days as YYYY-MM-DD)
 *
 * The answer is printed as the module gives it (GBK), followed by a newline. */
#define _DEFAULT_SOURCE /* timegm */
#include <dlfcn.h>
#include <mysql.h>
#include <stdio.h>
#include <time.h>

#include "kq035.h"
#include "kq035_common_service.h"

/* The module's file, found by the dynamic linker as the library folder's other libraries are. */
#define KQ035_MODULE "libkq035.so.2"

/* A day "YYYY-MM-DD" at midnight as an OLE Automation date: days since 1899-12-30. */
static double ole_date(const char* day) {
  struct tm t = {0};
  if (sscanf(day, "%d-%d-%d", &t.tm_year, &t.tm_mon, &t.tm_mday) != 3) return 0.0;
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  return (double)(timegm(&t) / 86400) + 25569.0; /* 25569: 1970-01-01 */
}

int main(int argc, char** argv) {
  if (argc != 6) {
    fprintf(stderr, "usage: %s SOCKET DATABASE EMPLOYEE FIRST_DAY LAST_DAY\n", argv[0]);
    return 2;
  }
  /* The connection registry lives in the common-service library, which the module also loads:
   * both see the same registry. */
  void* services = dlopen(KQ035_COMMON_SERVICE_LIBRARY, RTLD_NOW);
  void* module = dlopen(KQ035_MODULE, RTLD_NOW);
  if (services == NULL || module == NULL) {
    fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  kq035_connection_register_fn register_connection =
      (kq035_connection_register_fn)dlsym(services, "kq_connection_register");
  kq035_connection_unregister_fn unregister_connection =
      (kq035_connection_unregister_fn)dlsym(services, "kq_connection_unregister");
  kq035_score_fn score = (kq035_score_fn)dlsym(module, KQ035_NAME_SCORE);
  if (register_connection == NULL || unregister_connection == NULL || score == NULL) {
    fprintf(stderr, "missing export\n");
    return 1;
  }

  /* GBK through mysql_options, so that the module's escaping is right for the connection. */
  MYSQL* connection = mysql_init(NULL);
  mysql_options(connection, MYSQL_SET_CHARSET_NAME, "gbk");
  if (mysql_real_connect(connection, NULL, "root", NULL, argv[2], 0, argv[1], 0) == NULL) {
    fprintf(stderr, "%s\n", mysql_error(connection));
    return 1;
  }
  const int32_t handle = register_connection(connection);

  /* The answer belongs to the module: valid until the next scoring call or dlclose. */
  const char* answer = score(handle, argv[3], "consumer", ole_date(argv[4]), ole_date(argv[5]));
  printf("%s\n", answer);

  unregister_connection(handle);
  mysql_close(connection);
  dlclose(module);
  dlclose(services);
  return 0;
}
