// The database connection the tool opens itself, as a host does (GBK client charset), and
// registers with the common-service library under a database handle.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/support/gbk_connection.h"
#include "host/support/host_handle.h"
#include "report/employee_scorer.h"

namespace kq::tool {

// How long the tool waits for the server, in seconds: a reply or a send (the client library's
// read and write timeouts), a statement's run, and a statement's wait for a table or row lock.
struct ConnectionLimits {
  unsigned read_timeout = 90;
  unsigned statement_timeout = 60;
  unsigned lock_wait_timeout = 10;
};

// Where to connect. Empty fields are left to the option file or the client library's defaults.
// Texts are UTF-8; the database name reaches the server in GBK, the connection's character set.
struct ConnectionTarget {
  std::string host, socket, user, database, defaults_file;
  unsigned port = 0;
  std::string fallback_database;        // used when neither `database` nor the option file names one
  std::optional<std::string> password;  // never printed
  std::string description;              // for messages: "socket /run/…", "host:3306"
  ConnectionLimits limits{};
};

class Connection {
 public:
  // Connects, on `target.database` when it is not empty; a failure throws one clear line.
  explicit Connection(const ConnectionTarget& target);
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  MYSQL* get() const noexcept { return connection_.get(); }
  // The handle registered with dll_Castrel.so (on first use, until the connection goes).
  int32_t handle();

  // Runs a statement (GBK) whose result, if any, is dropped; throws when it is refused.
  void execute(std::string_view statement) const;
  // The first column of every row of a statement (GBK); NULL reads as ""; throws when refused.
  std::vector<std::string> first_column(std::string_view statement) const;
  // A quoted literal escaped for this connection.
  std::string quote(std::string_view text) const;
  void use_database(const std::string& name) const;  // UTF-8

  // Makes the session as a new connection's is (no user variables, session settings, temporary
  // tables or open transaction) and sets the tool's session limits again; the character set, the
  // database and the registered handle stay. False when the connection cannot be reset.
  bool fresh_session();
  // The session's own time limit for a statement.
  int64_t statement_limit_milliseconds() const noexcept { return statement_limit_milliseconds_; }
  // What the module engine needs of this connection around each run.
  report::ModuleSession module_session();

 private:
  support::ConnectionPointer connection_;
  std::string session_setup_;
  int64_t statement_limit_milliseconds_;
  std::optional<support::HostHandle> handle_;
};

// The milliseconds from `start` until now: how long a module's run took.
inline int64_t milliseconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace kq::tool
