// The host's connection registry, kept by the common-service library where a pointer does not
// fit in the 32-bit database handle (kq035_common_service.h declares it).
#include <mysql.h>

#include <mutex>
#include <unordered_map>

#include "kq035_common_service.h"

namespace {

struct Registry {
  std::mutex lock;
  std::unordered_map<int32_t, MYSQL*> connections;
  int32_t last_handle = 0;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

extern "C" int32_t kq_connection_register(MYSQL* connection) {
  Registry& r = registry();
  const std::lock_guard<std::mutex> guard(r.lock);
  do {
    r.last_handle = r.last_handle == INT32_MAX ? 1 : r.last_handle + 1;
  } while (r.connections.count(r.last_handle) != 0);
  r.connections[r.last_handle] = connection;
  return r.last_handle;
}

extern "C" void kq_connection_unregister(int32_t handle) {
  Registry& r = registry();
  const std::lock_guard<std::mutex> guard(r.lock);
  r.connections.erase(handle);
}

extern "C" MYSQL* kq_connection_get(int32_t handle) {
  Registry& r = registry();
  const std::lock_guard<std::mutex> guard(r.lock);
  const auto found = r.connections.find(handle);
  return found == r.connections.end() ? nullptr : found->second;
}
