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

StoredResult Connection::query(std::string_view statement) const {
  try {
    return support::run_statement(get(), statement);
  } catch (const support::StatementError& error) {
    throw std::runtime_error(std::string("statement failed: ") + error.what() + ": " +
                             std::string(statement.substr(0, 200)));
  }
}

void Connection::execute(std::string_view statement) const { query(statement); }

bool Connection::execute_and_free(std::string_view statement) const noexcept {
  if (mysql_real_query(get(), statement.data(), static_cast<unsigned long>(statement.size())) != 0) return false;
  const StoredResult rows_dropped(mysql_store_result(get()));
  return true;
}

std::vector<Row> Connection::rows(std::string_view statement) const {
  const StoredResult result = query(statement);
  std::vector<Row> rows;
  if (result == nullptr) return rows;
  const unsigned int fields = mysql_num_fields(result.get());
  while (MYSQL_ROW row = mysql_fetch_row(result.get())) {
    const unsigned long* lengths = mysql_fetch_lengths(result.get());
    Row& out = rows.emplace_back();
    for (unsigned int i = 0; i < fields; ++i) out.push_back(row[i] == nullptr ? "NULL" : std::string(row[i], lengths[i]));
  }
  return rows;
}

std::string Connection::value(std::string_view statement) const {
  const std::vector<Row> found = rows(statement);
  return found.empty() || found.front().empty() ? "" : found.front().front();
}

std::vector<std::string> Connection::columns(std::string_view statement) const {
  const StoredResult result = query(statement);
  std::vector<std::string> names;
  if (result == nullptr) return names;
  const unsigned int fields = mysql_num_fields(result.get());
  for (unsigned int i = 0; i < fields; ++i) names.emplace_back(mysql_fetch_field_direct(result.get(), i)->name);
  return names;
}

long long Connection::session_status(const char* name) const {
  const std::vector<Row> found = rows(std::string("SHOW SESSION STATUS LIKE '") + name + "'");
  return found.empty() ? 0 : std::stoll(found.front().at(1));
}

}  // namespace kq::bench
