#include "data/query.h"

#include "data/number.h"

namespace kq {
namespace {

// Client errors 2006, 2013 and 2055 (server gone, lost, lost with detail) and the server's 1927
// (connection killed).
bool is_lost_connection_error(unsigned int error) noexcept {
  return error == 2006 || error == 2013 || error == 2055 || error == 1927;
}

}  // namespace

bool connection_lost(MYSQL* connection) {
  const ClientApi& api = client_api();
  if (connection == nullptr || !api.complete()) return false;
  return is_lost_connection_error(api.error_number(connection));
}

bool last_call_failed(MYSQL* connection) {
  const ClientApi& api = client_api();
  if (connection == nullptr || !api.complete()) return false;
  return api.error_number(connection) != 0;
}

std::string string_literal(MYSQL* connection, std::string_view text) {
  const ClientApi& api = client_api();
  if (connection == nullptr || !api.complete()) return "NULL";
  std::string literal(2 * text.size() + 3, '\0');
  literal[0] = '\'';
  const unsigned long length = api.real_escape_string(connection, literal.data() + 1, text.data(),
                                                      static_cast<unsigned long>(text.size()));
  literal.resize(length + 1);
  literal.push_back('\'');
  return literal;
}

std::string ResultRow::text(std::string_view column) const {
  if (row_ == nullptr) return {};
  const long index = column_index(result_, column);
  if (index < 0 || row_[index] == nullptr) return {};
  return std::string(row_[index], lengths_[index]);
}

int32_t ResultRow::integer(std::string_view column) const { return leading_integer(text(column)); }

void ResultSet::iterator::fetch() noexcept {
  if (result_ == nullptr) return;
  const ClientApi& api = client_api();
  const MYSQL_ROW row = api.fetch_row(result_);
  if (row == nullptr) {
    result_ = nullptr;
    row_ = ResultRow(nullptr, nullptr, nullptr);
  } else {
    row_ = ResultRow(result_, row, api.fetch_lengths(result_));
  }
}

ResultRow ResultSet::first_row() const noexcept { return *begin(); }

std::optional<ResultSet> query(MYSQL* connection, std::string_view statement) {
  const ClientApi& api = client_api();
  if (connection == nullptr || !api.complete()) return std::nullopt;
  if (api.real_query(connection, statement.data(), static_cast<unsigned long>(statement.size())) != 0) {
    return std::nullopt;
  }
  return ResultSet(api.store_result(connection));
}

std::optional<std::string> first_row_text(MYSQL* connection, std::string_view statement, std::string_view column) {
  const ClientApi& api = client_api();
  if (connection == nullptr || !api.complete()) return std::nullopt;
  if (api.real_query(connection, statement.data(), static_cast<unsigned long>(statement.size())) != 0) {
    return std::nullopt;
  }
  const StoredResult result(api.use_result(connection));
  if (result == nullptr) return std::nullopt;
  std::string text;
  if (const MYSQL_ROW row = api.fetch_row(result.get())) {
    text = ResultRow(result.get(), row, api.fetch_lengths(result.get())).text(column);
    while (api.fetch_row(result.get()) != nullptr) {
    }
  }
  if (api.error_number(connection) != 0) return std::nullopt;
  return text;
}

}  // namespace kq
