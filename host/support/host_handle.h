// The database handle under which a host passes its connection to the module. On Linux it is
// registered with the connection registry of the common-service library (kq035_common_service.h),
// loaded by the bare name under which the module loads it, so that both use the one registry; on
// 32-bit Windows it is the MYSQL* itself.
#pragma once

#include <mysql.h>

#include <cstdint>

namespace kq::support {

class HostHandle {
 public:
  // Registers the connection; throws std::runtime_error when the registry cannot be found.
  explicit HostHandle(MYSQL* connection);
  // Unregisters it.
  ~HostHandle();
  HostHandle(HostHandle&& other) noexcept : handle_(other.handle_) { other.handle_ = 0; }
  HostHandle& operator=(HostHandle&&) = delete;
  HostHandle(const HostHandle&) = delete;
  HostHandle& operator=(const HostHandle&) = delete;

  int32_t get() const noexcept { return handle_; }

 private:
  int32_t handle_ = 0;
};

}  // namespace kq::support
