#include "report/snapshot_query.h"

#include <mysql.h>

#include <memory>

#include "data/stored_result.h"

namespace kq::report {
namespace {

bool is_lost(unsigned int error) noexcept { return error == 2006 || error == 2013 || error == 2055 || error == 1927; }

SnapshotFailure failure_of(MYSQL* connection) {
  const unsigned int error = mysql_errno(connection);
  return SnapshotFailure(std::string("the snapshot's statement failed: ") + mysql_error(connection), is_lost(error));
}

Rows rows_of(MYSQL_RES* result) {
  Rows rows;
  const unsigned int count = mysql_num_fields(result);
  for (unsigned int i = 0; i < count; ++i) rows.columns.emplace_back(mysql_fetch_field_direct(result, i)->name);
  rows.rows.reserve(mysql_num_rows(result));
  while (MYSQL_ROW row = mysql_fetch_row(result)) {
    const unsigned long* lengths = mysql_fetch_lengths(result);
    Row& fields = rows.rows.emplace_back(count);
    for (unsigned int i = 0; i < count; ++i) {
      if (row[i] != nullptr) fields[i].emplace(row[i], lengths[i]);
    }
  }
  return rows;
}

}  // namespace

std::optional<Rows> try_fetch(MYSQL* connection, const std::string& statement) {
  if (mysql_real_query(connection, statement.data(), statement.size()) != 0) {
    if (is_lost(mysql_errno(connection))) throw failure_of(connection);
    return std::nullopt;
  }
  const StoredResult result(mysql_store_result(connection));
  if (result != nullptr) return rows_of(result.get());
  // The server may end the statement while its rows are being sent (a time limit, a subquery of
  // many rows): a refusal too.
  const unsigned int error = mysql_errno(connection);
  if (is_lost(error)) throw failure_of(connection);
  if (error != 0) return std::nullopt;
  return Rows{};
}

Rows fetch(MYSQL* connection, const std::string& statement) {
  std::optional<Rows> rows = try_fetch(connection, statement);
  if (!rows) throw failure_of(connection);
  return std::move(*rows);
}

void run(MYSQL* connection, const std::string& statement) {
  if (mysql_real_query(connection, statement.data(), statement.size()) != 0) throw failure_of(connection);
  const StoredResult result(mysql_store_result(connection));
  if (result == nullptr && mysql_errno(connection) != 0) throw failure_of(connection);
}

long column_index(const Rows& rows, std::string_view column) {
  for (std::size_t i = 0; i < rows.columns.size(); ++i) {
    if (rows.columns[i] == column) return static_cast<long>(i);
  }
  return -1;
}

std::string first_value(const Rows& rows, std::string_view column) {
  const long index = column_index(rows, column);
  if (rows.rows.empty() || index < 0) return {};
  return rows.rows.front()[static_cast<std::size_t>(index)].value_or("");
}

}  // namespace kq::report
