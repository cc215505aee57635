// The fuzzers' attendance database: a fresh GBK database with the eight tables and a small
// fixture on the server of a Unix socket, connected as a host connects (GBK) and registered with
// the common-service library that the module loads. Dropped when the object goes.
#pragma once

#include <mysql.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/support/gbk_connection.h"
#include "host/support/host_handle.h"

namespace kq::fuzz {

// The fixture's scheduled employee, and one exempt from clocking.
inline constexpr char fixture_employee[] = "E001";
inline constexpr char fixture_exempt_employee[] = "E900";

class FuzzDatabase {
 public:
  // Throws std::runtime_error when the server or a statement fails.
  explicit FuzzDatabase(std::string socket);
  ~FuzzDatabase();
  FuzzDatabase(const FuzzDatabase&) = delete;
  FuzzDatabase& operator=(const FuzzDatabase&) = delete;

  int32_t handle() const noexcept { return handle_->get(); }

 private:
  support::ConnectionPointer connect(const std::string& database) const;
  void add_fixture() const;
  void insert(const char* table, std::initializer_list<const char*> columns,
              std::initializer_list<std::string_view> values) const;

  std::string socket_;
  std::string name_;
  support::ConnectionPointer connection_;
  std::optional<support::HostHandle> handle_;
};

// The database on the server that KQ_FUZZ_SOCKET names, or none when it is not set.
std::unique_ptr<FuzzDatabase> database_from_environment();

}  // namespace kq::fuzz
