// The module's six exported routines, as a host finds them: the library loaded by path, each
// routine looked up by its GBK name (kq035.h), called with the host's calling convention. Answered
// texts belong to the module and stay valid until the same routine is called again.
#pragma once

#include <string>

#include "data/shared_library.h"
#include "kq035.h"

namespace kq {

struct ModuleExports {
  // Loads the module; throws std::runtime_error when it or one of its routines is missing.
  explicit ModuleExports(const std::string& path);

  SharedLibrary library;
  kq035_is_exempt_fn is_exempt = nullptr;
  kq035_date_key_fn date_key = nullptr;
  kq035_call_fn call = nullptr;
  kq035_score_fn score = nullptr;
  kq035_version_info_fn version_info = nullptr;
  kq035_interface_info_fn interface_info = nullptr;
};

}  // namespace kq
