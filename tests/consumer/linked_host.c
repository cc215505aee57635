/* A host that links the module and the common-service library instead of loading them: it calls
 * kq_version_info, the module's routine 系统接口_取版本信息, by the header's C name, and names a
 * connection in the registry and finds it again. Prints the version text (GBK), then "registry ok".
 * The registry never uses the connection, so any address stands for one here. */
#include <stdio.h>

#include "kq035.h"
#include "kq035_common_service.h"

int main(void) {
  fputs(kq_version_info(), stdout);
  struct st_mysql* connection = (struct st_mysql*)&connection;
  const int32_t handle = kq_connection_register(connection);
  const int found = kq_connection_get(handle) == connection;
  kq_connection_unregister(handle);
  if (!found || kq_connection_get(handle) != NULL) {
    fprintf(stderr, "the registry lost the connection\n");
    return 1;
  }
  puts("registry ok");
  return 0;
}
