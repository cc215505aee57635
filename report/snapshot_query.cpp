#include "report/snapshot_query.h"

#include <mysql.h>

#include <memory>
#include <utility>

#include "data/query.h"

namespace kq::report {
namespace {

bool is_lost(unsigned int error) noexcept { return error == 2006 || error == 2013 || error == 2055 || error == 1927; }

bool is_not_completed(unsigned int error) noexcept { return error == 1205 || error == 1213 || error == 1969 || error == 3024; }

SnapshotFailure failure_of(MYSQL* connection) {
  const unsigned int error = mysql_errno(connection);
  return SnapshotFailure(std::string("the snapshot's statement failed: ") + mysql_error(connection), is_lost(error),
                         error != 0 && !is_lost(error) && !is_not_completed(error));
}

void add_row(Rows& rows, const ResultRow& row) {
  Row& fields = rows.rows.emplace_back(rows.columns.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (const std::optional<std::string_view> value = row.field(i)) fields[i].emplace(*value);
  }
}

Rows rows_of(const ResultSet& result) {
  Rows rows{result.column_names(), {}};
  rows.rows.reserve(result.row_count());
  for (const ResultRow& row : result) add_row(rows, row);
  return rows;
}

}  // namespace

std::optional<ResultSet> SnapshotConnection::read_stored() {
  ResultSet result(mysql_store_result(connection_));
  if (result.has_result()) return result;
  // The server may end the statement while its rows are being sent (a time limit, a subquery of
  // many rows): a refusal too.
  const unsigned int error = mysql_errno(connection_);
  if (is_lost(error)) throw failure_of(connection_);
  if (error != 0) return std::nullopt;
  return result;
}

std::optional<Rows> SnapshotConnection::read_result() {
  const std::optional<ResultSet> result = read_stored();
  if (!result) return std::nullopt;
  return rows_of(*result);
}

std::optional<Rows> SnapshotConnection::try_fetch(const std::string& statement) {
  finish_ahead();
  if (mysql_real_query(connection_, statement.data(), statement.size()) != 0) {
    if (is_lost(mysql_errno(connection_))) throw failure_of(connection_);
    return std::nullopt;
  }
  return read_result();
}

std::optional<Rows> SnapshotConnection::try_lookup(const std::string& statement) {
  std::optional<Rows> rows = try_fetch(statement);
  if (!rows && is_not_completed(mysql_errno(connection_))) throw failure_of(connection_);
  return rows;
}

std::optional<Rows> SnapshotConnection::try_first_row(const std::string& statement) {
  finish_ahead();
  if (mysql_real_query(connection_, statement.data(), statement.size()) != 0) {
    if (is_lost(mysql_errno(connection_))) throw failure_of(connection_);
    return std::nullopt;
  }
  // Read row by row: the rows after the first are read and dropped.
  const ResultSet result(mysql_use_result(connection_));
  std::optional<Rows> rows;
  if (result.has_result()) {
    rows = Rows{result.column_names(), {}};
    auto row = result.begin();
    if (row != result.end()) add_row(*rows, *row);
    while (row != result.end()) ++row;
  }
  const unsigned int error = mysql_errno(connection_);
  if (is_lost(error)) throw failure_of(connection_);
  if (error != 0) return std::nullopt;
  return rows;
}

Rows SnapshotConnection::fetch(const std::string& statement) { return rows_of(fetch_result(statement)); }

ResultSet SnapshotConnection::fetch_result(const std::string& statement) {
  if (!ahead_.empty() && statement == ahead_) {
    finish_ahead();
    ahead_.clear();
    if (ahead_failure_) throw *std::exchange(ahead_failure_, std::nullopt);
    return std::move(*std::exchange(ahead_result_, std::nullopt));
  }
  finish_ahead();
  if (mysql_real_query(connection_, statement.data(), statement.size()) != 0) throw failure_of(connection_);
  std::optional<ResultSet> result = read_stored();
  if (!result) throw failure_of(connection_);
  return std::move(*result);
}

void SnapshotConnection::run(const std::string& statement) {
  finish_ahead();
  if (mysql_real_query(connection_, statement.data(), statement.size()) != 0) throw failure_of(connection_);
  const ResultSet result(mysql_store_result(connection_));
  if (!result.has_result() && mysql_errno(connection_) != 0) throw failure_of(connection_);
}

void SnapshotConnection::send_ahead(const std::string& statement) {
  finish_ahead();
  ahead_ = statement;
  ahead_result_.reset();
  ahead_failure_.reset();
  unread_ = mysql_send_query(connection_, statement.data(), statement.size()) == 0;
  if (!unread_) ahead_failure_ = failure_of(connection_);
}

void SnapshotConnection::finish_ahead() {
  if (!unread_) return;
  unread_ = false;
  try {
    if (mysql_read_query_result(connection_) != 0) throw failure_of(connection_);
    ahead_result_ = read_stored();
    if (!ahead_result_) throw failure_of(connection_);
  } catch (const SnapshotFailure& failure) {
    ahead_failure_ = failure;
  }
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
