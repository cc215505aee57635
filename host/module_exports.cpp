/*
 * Opens the library at the given path, then binds each routine by name, so construction either
 * fills the whole set of pointers or ends in an exception.
 */
#include "host/module_exports.h"

#include <stdexcept>

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

namespace kq {
namespace {

// Why the library did not load, where the platform says.
std::string load_failure(const std::string& path) {
#if defined(_WIN32)
  return "cannot load the module " + path;
#else
  // dlerror clears the message it returns, so it is called once and kept; it may be null.
  const char* reason = dlerror();
  return "cannot load the module " + path + (reason != nullptr ? std::string(": ") + reason : std::string());
#endif
}

}  // namespace

ModuleExports::ModuleExports(const std::string& path) : library(path.c_str()) {
  // Checked before the lookups, which need a loaded library.
  if (!library.loaded()) throw std::runtime_error(load_failure(path));
  const std::string missing = "missing export ";
  library.require(is_exempt, KQ035_NAME_IS_EXEMPT, missing);
  library.require(date_key, KQ035_NAME_DATE_KEY, missing);
  library.require(call, KQ035_NAME_CALL, missing);
  library.require(score, KQ035_NAME_SCORE, missing);
  library.require(version_info, KQ035_NAME_VERSION_INFO, missing);
  library.require(interface_info, KQ035_NAME_INTERFACE_INFO, missing);
}

}  // namespace kq
