#include "host/kq035/connection.h"

#include <fmt/format.h>
#include <mysql.h>

#include <algorithm>

#include "data/query.h"
#include "data/text_encoding.h"
#include "host/kq035/tool_error.h"
#include "host/support/statements.h"
#include "report/translation.h"

namespace kq::tool {
namespace {

// A database name as the server reads it on a GBK connection.
std::string gbk_name(const std::string& name) {
  const auto gbk = exactly_to_gbk(name);
  if (!gbk) throw ToolError(report::tr_format("the database name {name} holds characters that GBK cannot hold", fmt::arg("name", name)));
  return *gbk;
}

// The tool's own options, set before it connects: the option file and how long to wait.
void set_options(MYSQL* connection, const ConnectionTarget& target) {
  if (!target.defaults_file.empty()) {
    mysql_options(connection, MYSQL_READ_DEFAULT_FILE, target.defaults_file.c_str());
    mysql_options(connection, MYSQL_READ_DEFAULT_GROUP, "kq035");
  }
  const unsigned int timeout_seconds = 10;
  mysql_options(connection, MYSQL_OPT_CONNECT_TIMEOUT, &timeout_seconds);
  mysql_options(connection, MYSQL_OPT_READ_TIMEOUT, &target.limits.read_timeout);
  mysql_options(connection, MYSQL_OPT_WRITE_TIMEOUT, &target.limits.read_timeout);
}

// The session's time limits; MySQL names the statement limit max_execution_time, in ms.
std::string session_limits(MYSQL* connection, const ConnectionLimits& limits) {
  const bool mariadb = std::string_view(mysql_get_server_info(connection)).find("MariaDB") != std::string_view::npos;
  const std::string statement_limit = mariadb ? fmt::format("max_statement_time={}", limits.statement_timeout)
                                              : fmt::format("max_execution_time={}", limits.statement_timeout * 1000);
  return fmt::format("SET SESSION {}, lock_wait_timeout={}, innodb_lock_wait_timeout={}", statement_limit,
                     limits.lock_wait_timeout, limits.lock_wait_timeout);
}

// The account in an access-denied message of the server ("Access denied for user 'hr'@'host'
// (using password: YES)"), or the target's user when the message names none.
std::string refused_account(const ConnectionTarget& target, const std::string& message) {
  const std::string_view lead = "for user ";
  const auto from = message.find(lead);
  if (from == std::string::npos) return target.user.empty() ? report::tr("the user") : target.user;
  std::string account = message.substr(from + lead.size(), message.find(" (", from) - from - lead.size());
  account.erase(std::remove(account.begin(), account.end(), '\''), account.end());
  return account;
}

// What a person can do about a connection that could not be opened; the client library's own
// words follow in parentheses.
std::string connection_failure(const ConnectionTarget& target, const support::ConnectionError& error) {
  const std::string reason = error.what();
  switch (error.number()) {
    case 2002: case 2003: case 2006: case 2013:
      return report::tr_format("no server answers at {server}: is it running? ({reason})", fmt::arg("server", target.description),
                       fmt::arg("reason", reason));
    case 2005:
      return report::tr_format("no host named {host}: check --host or the option file ({reason})", fmt::arg("host", target.host),
                       fmt::arg("reason", reason));
    case 1045: case 1698:
      return report::tr_format("the server refused {account}: check the password or the option file ({reason})",
                       fmt::arg("account", refused_account(target, reason)), fmt::arg("reason", reason));
    case 1044: case 1049:
      return report::tr_format("cannot use the database of {server}: check --database or the option file ({reason})",
                       fmt::arg("server", target.description), fmt::arg("reason", reason));
    default:
      return report::tr_format("cannot connect to {server}: {reason}", fmt::arg("server", target.description), fmt::arg("reason", reason));
  }
}

support::ConnectionPointer connect(const ConnectionTarget& target) {
  const support::ServerAddress address{
      target.host, target.socket, target.user, gbk_name(target.database), target.port, target.password};
  try {
    return support::open_gbk_connection(address, [&target](MYSQL* connection) { set_options(connection, target); });
  } catch (const support::ConnectionError& error) {
    throw ToolError(connection_failure(target, error));
  }
}

}  // namespace

Connection::Connection(const ConnectionTarget& target)
    : connection_(connect(target)),
      session_setup_(session_limits(get(), target.limits)),
      statement_limit_milliseconds_(int64_t{target.limits.statement_timeout} * 1000) {
  if (get()->db == nullptr && !target.defaults_file.empty() && !target.fallback_database.empty()) {
    throw ToolError(report::tr_format("{file} names no database: add database=NAME to its [client] or [kq035] group, or give --database",
                                      fmt::arg("file", target.defaults_file)));
  }
  if (get()->db == nullptr && !target.fallback_database.empty()) use_database(target.fallback_database);
  execute(session_setup_);
}

bool Connection::fresh_session() {
  if (mysql_reset_connection(get()) != 0) return false;
  return mysql_real_query(get(), session_setup_.data(), session_setup_.size()) == 0;
}

report::ModuleSession Connection::module_session() {
  return {[this] { return fresh_session(); }, statement_limit_milliseconds_};
}

int32_t Connection::handle() {
  if (!handle_) handle_.emplace(get());
  return handle_->get();
}

void Connection::execute(std::string_view statement) const {
  try {
    support::execute_statement(get(), statement);
  } catch (const support::StatementError& error) {
    throw ToolError(report::tr_format("the server refused a statement: {error} (kq035 check lists every problem of the database)",
                                      fmt::arg("error", error.what())));
  }
}

std::vector<std::string> Connection::first_column(std::string_view statement) const {
  try {
    std::vector<std::string> values;
    for (const ResultRow& row : support::run_statement(get(), statement)) values.emplace_back(row.field(0).value_or(""));
    return values;
  } catch (const support::StatementError& error) {
    throw ToolError(report::tr_format("the server refused a statement: {error} (kq035 check lists every problem of the database)",
                                      fmt::arg("error", error.what())));
  }
}

std::string Connection::quote(std::string_view text) const { return string_literal(get(), text); }

void Connection::use_database(const std::string& name) const {
  if (mysql_select_db(get(), gbk_name(name).c_str()) != 0) {
    throw ToolError(report::tr_format("cannot use the database {name}: {reason}", fmt::arg("name", name), fmt::arg("reason", mysql_error(get()))));
  }
}

}  // namespace kq::tool
