/* kq035.h and kq035_common_service.h as a C host includes them: their types and names, compiled
 * as C. */
#include <string.h>

#include "kq035.h"
#include "kq035_common_service.h"

int kq035_header_compiles_as_c(void);

int kq035_header_compiles_as_c(void) {
  const char* const names[] = {KQ035_NAME_IS_EXEMPT,     KQ035_NAME_DATE_KEY,     KQ035_NAME_CALL,
                               KQ035_NAME_SCORE,         KQ035_NAME_VERSION_INFO, KQ035_NAME_INTERFACE_INFO};
  kq035_score_fn score = 0;
  kq035_connection_register_fn register_connection = 0;
  int named = 0;
  size_t i;
  for (i = 0; i < sizeof names / sizeof names[0]; ++i) named += strlen(names[i]) > 0;
  return score == 0 && register_connection == 0 ? named : -1;
}
