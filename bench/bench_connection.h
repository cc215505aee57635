// A GBK connection to the bench server, as a host opens it, with the few calls the benchmark
// makes itself. Owns its MYSQL* and every MYSQL_RES* it reads.
#pragma once

#include <mysql.h>

#include <string>
#include <string_view>
#include <vector>

#include "data/query.h"
#include "host/support/gbk_connection.h"

namespace kq::bench {

using Row = std::vector<std::string>;

class Connection {
 public:
  // Connects as root over the Unix socket, to `database` when it is not empty; throws on failure.
  Connection(const std::string& socket, const std::string& database);

  MYSQL* get() const noexcept { return connection_.get(); }

  // Runs a statement that must succeed, dropping any result.
  void execute(std::string_view statement) const;
  // Runs a statement and stores its result, then frees it: one round trip as the module makes it.
  bool execute_and_free(std::string_view statement) const noexcept;
  // Every row of a statement's result, NULL as "NULL".
  std::vector<Row> rows(std::string_view statement) const;
  // The first column of the first row, or "" when there is none.
  std::string value(std::string_view statement) const;
  // The column names of a statement's result.
  std::vector<std::string> columns(std::string_view statement) const;

  unsigned long thread_id() const noexcept { return mysql_thread_id(connection_.get()); }
  // The session counter `name` (SHOW SESSION STATUS), e.g. "Questions".
  long long session_status(const char* name) const;

 private:
  ResultSet query(std::string_view statement) const;

  support::ConnectionPointer connection_;
};

}  // namespace kq::bench
