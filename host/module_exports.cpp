#include "host/module_exports.h"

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
  const char* reason = dlerror();
  return "cannot load the module " + path + (reason != nullptr ? std::string(": ") + reason : std::string());
#endif
}

}  // namespace

ModuleExports::ModuleExports(const std::string& path) : library(path.c_str()) {
  if (!library.loaded()) throw std::runtime_error(load_failure(path));
  resolve_export(library, is_exempt, KQ035_NAME_IS_EXEMPT);
  resolve_export(library, date_key, KQ035_NAME_DATE_KEY);
  resolve_export(library, call, KQ035_NAME_CALL);
  resolve_export(library, score, KQ035_NAME_SCORE);
  resolve_export(library, version_info, KQ035_NAME_VERSION_INFO);
  resolve_export(library, interface_info, KQ035_NAME_INTERFACE_INFO);
}

}  // namespace kq
