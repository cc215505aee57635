#include "host/kq035/connection_registry.h"

#include <dlfcn.h>

#include "host/kq035/tool_error.h"

namespace kq::tool {
namespace {

struct Registry {
  int32_t (*register_)(MYSQL*) = nullptr;
  void (*unregister)(int32_t) = nullptr;
};

// Looked up once; the library stays loaded for the life of the process, as the module needs it.
const Registry& registry() {
  static const Registry loaded = [] {
    void* library = dlopen("dll_Castrel.so", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) throw ToolError(std::string("cannot load dll_Castrel.so: ") + dlerror());
    Registry found;
    found.register_ = reinterpret_cast<int32_t (*)(MYSQL*)>(dlsym(library, "kq_connection_register"));
    found.unregister = reinterpret_cast<void (*)(int32_t)>(dlsym(library, "kq_connection_unregister"));
    if (found.register_ == nullptr || found.unregister == nullptr) {
      throw ToolError("dll_Castrel.so has no connection registry");
    }
    return found;
  }();
  return loaded;
}

}  // namespace

int32_t register_connection(MYSQL* connection) { return registry().register_(connection); }

void unregister_connection(int32_t handle) noexcept {
  try {
    registry().unregister(handle);
  } catch (...) {
    // Without the registry nothing was registered.
  }
}

}  // namespace kq::tool
