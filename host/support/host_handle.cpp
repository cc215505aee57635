#include "host/support/host_handle.h"

#if defined(_WIN32)

namespace kq::support {

HostHandle::HostHandle(MYSQL* connection)
    : handle_(static_cast<int32_t>(reinterpret_cast<intptr_t>(connection))) {}

HostHandle::~HostHandle() = default;

}  // namespace kq::support

#else

#include <stdexcept>
#include <string>

#include "data/host_services.h"
#include "data/shared_library.h"
#include "kq035_common_service.h"

namespace kq::support {
namespace {

struct Registry {
  kq035_connection_register_fn register_connection = nullptr;
  kq035_connection_unregister_fn unregister_connection = nullptr;
};

// Looked up once. The library is never unloaded: the module needs it for the life of the process,
// and handles held by static objects are unregistered during static destruction.
const Registry& registry() {
  static const SharedLibrary& library = *new SharedLibrary(common_service_library_name);
  static const Registry found{
      reinterpret_cast<kq035_connection_register_fn>(library.symbol("kq_connection_register")),
      reinterpret_cast<kq035_connection_unregister_fn>(library.symbol("kq_connection_unregister"))};
  if (!library.loaded()) throw std::runtime_error(std::string("cannot load ") + common_service_library_name);
  if (found.register_connection == nullptr || found.unregister_connection == nullptr) {
    throw std::runtime_error(std::string(common_service_library_name) + " has no connection registry");
  }
  return found;
}

}  // namespace

HostHandle::HostHandle(MYSQL* connection) : handle_(registry().register_connection(connection)) {}

HostHandle::~HostHandle() {
  if (handle_ != 0) registry().unregister_connection(handle_);
}

}  // namespace kq::support

#endif
