#include "report/temporary_folder.h"

#include <cstdlib>

namespace kq::report {

std::string temporary_folder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

}  // namespace kq::report
