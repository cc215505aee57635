/* A host that links the module instead of loading it: kq_version_info is the module's routine
 * 系统接口_取版本信息, reached through the header's declaration. Prints the version text (GBK). */
#include <stdio.h>

#include "kq035.h"

int main(void) {
  fputs(kq_version_info(), stdout);
  return 0;
}
