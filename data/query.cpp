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

std::string ResultRow::text(std::string_view column) const { return std::string(field(column).value_or("")); }

std::optional<std::string_view> ResultRow::field(std::string_view column) const noexcept {
  if (row_ == nullptr) return std::nullopt;
  const long index = column_index(result_, column);
  if (index < 0) return std::nullopt;
  return field(static_cast<std::size_t>(index));
}

std::optional<std::string_view> ResultRow::field(std::size_t index) const noexcept {
  if (index >= size() || row_[index] == nullptr) return std::nullopt;
  return std::string_view(row_[index], lengths_[index]);
}

std::size_t ResultRow::size() const noexcept { return row_ == nullptr ? 0 : client_api().num_fields(result_); }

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

std::uint64_t ResultSet::row_count() const noexcept {
  return result_ == nullptr ? 0 : client_api().num_rows(result_.get());
}

std::vector<std::string> ResultSet::column_names() const {
  std::vector<std::string> names;
  if (result_ == nullptr) return names;
  const ClientApi& api = client_api();
  const unsigned int count = api.num_fields(result_.get());
  for (unsigned int i = 0; i < count; ++i) {
    const MYSQL_FIELD* field = api.fetch_field_direct(result_.get(), i);
    names.emplace_back(field != nullptr && field->name != nullptr ? field->name : "");
  }
  return names;
}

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
  // Read row by row: the rows after the first are read and dropped.
  const ResultSet result(api.use_result(connection));
  if (!result.has_result()) return std::nullopt;
  auto row = result.begin();
  const std::string text = row->text(column);
  while (row != result.end()) ++row;
  if (api.error_number(connection) != 0) return std::nullopt;
  return text;
}

}  // namespace kq
