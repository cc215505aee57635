/*
 * Wraps one client connection for the benchmark's own statements. Most calls go through query(),
 * which turns a refused statement into a std::runtime_error, and then reduce the result to text
 * rows, one value or column names. The timed path, execute_and_free(), goes around it and reports
 * failure as false.
 */
#include "bench/bench_connection.h"

#include <stdexcept>

#include "host/support/statements.h"

namespace kq::bench {

namespace {

support::ConnectionPointer connect(const std::string& socket, const std::string& database) {
  try {
    return support::open_gbk_connection({.socket = socket, .user = "root", .database = database});
  } catch (const support::ConnectionError& error) {
    throw std::runtime_error("cannot connect to " + socket + ": " + error.what());
  }
}

}  // namespace

Connection::Connection(const std::string& socket, const std::string& database)
    : connection_(connect(socket, database)) {}

// Quotes at most the first 200 bytes of the statement in the error, which keeps long statements
// from flooding the message.
ResultSet Connection::query(std::string_view statement) const {
  try {
    return support::run_statement(get(), statement);
  } catch (const support::StatementError& error) {
    throw std::runtime_error(std::string("statement failed: ") + error.what() + ": " +
                             std::string(statement.substr(0, 200)));
  }
}

void Connection::execute(std::string_view statement) const { query(statement); }

// The qualified name is needed because the member query() would hide the free function.
bool Connection::execute_and_free(std::string_view statement) const noexcept { return kq::query(get(), statement).has_value(); }

std::vector<Row> Connection::rows(std::string_view statement) const {
  std::vector<Row> rows;
  for (const ResultRow& row : query(statement)) {
    Row& out = rows.emplace_back();
    for (std::size_t i = 0; i < row.size(); ++i) out.emplace_back(row.field(i).value_or("NULL"));
  }
  return rows;
}

// An empty string can mean no row or an empty value; the caller cannot tell which.
std::string Connection::value(std::string_view statement) const {
  const std::vector<Row> found = rows(statement);
  return found.empty() || found.front().empty() ? "" : found.front().front();
}

std::vector<std::string> Connection::columns(std::string_view statement) const { return query(statement).column_names(); }

// SHOW STATUS gives name and value, hence column 1; an unknown counter reads as 0.
long long Connection::session_status(const char* name) const {
  const std::vector<Row> found = rows(std::string("SHOW SESSION STATUS LIKE '") + name + "'");
  return found.empty() ? 0 : std::stoll(found.front().at(1));
}

}  // namespace kq::bench
