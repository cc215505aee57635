// A fresh attendance database on the tests' private server, connected as a host connects (GBK,
// then registered with the common-service library), with builders for its rows.
#pragma once

#include <mysql.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/support/gbk_connection.h"
#include "host/support/host_handle.h"

namespace kq::test {

// The Unix socket of the tests' server, read afresh each time (a restarted server has a new one).
std::string test_socket();

// Opens a GBK connection to the tests' server, as root, on `database` when it is not empty.
support::ConnectionPointer connect_to_test_server(const std::string& database = "");

class TestDatabase {
 public:
  TestDatabase();
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  int32_t handle() const noexcept { return handle_->get(); }
  // Replaces the connection with a new one to the same database, under a new handle.
  void reconnect();
  MYSQL* connection() const noexcept { return connection_.get(); }
  const std::string& name() const noexcept { return name_; }

  // Runs a statement that must succeed.
  void exec(std::string_view sql) const;
  // The first column of the first row, or "<none>".
  std::string value(std::string_view sql) const;
  // A quoted literal escaped for this connection.
  std::string quote(std::string_view text) const;
  // The database's tables and the checksum of each attendance table: equal before and after
  // exactly when nothing was created, dropped or written.
  std::string tables_and_checksums() const;

  // Rows of the attendance tables.
  void holiday(std::string_view start, std::string_view end) const;
  void exempt(std::string_view employee) const;
  void shift(std::string_view id, std::string_view workdays, std::string_view content) const;
  void assign(std::string_view employee, std::string_view shift) const;
  void punch(std::string_view employee, std::string_view time, std::string_view shift,
             std::string_view category) const;
  void category(std::string_view id, std::string_view remark, std::string_view key = "bxlb") const;
  void full_score(std::string_view score) const;
  void rule(std::string_view kind, std::string_view condition, std::string_view sign,
            std::string_view amount) const;

  // The company that the month tests start from: a Monday-to-Friday shift S1 with a clock-in
  // (category 1, 上班) at 8:30 and a clock-out (category 2, 下班) at 17:30, a full score of 100.
  void office_company() const;

 private:
  // Connects to the database and registers the connection.
  void connect();

  std::string name_;
  support::ConnectionPointer connection_;
  std::optional<support::HostHandle> handle_;
};

}  // namespace kq::test
