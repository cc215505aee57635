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

bool execute(MYSQL* connection, std::string_view statement) {
  const ClientApi& api = client_api();
  if (connection == nullptr || !api.complete()) return false;
  return api.real_query(connection, statement.data(), static_cast<unsigned long>(statement.size())) == 0;
}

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

void ResultSet::FreeResult::operator()(MYSQL_RES* result) const noexcept {
  client_api().free_result(result);
}

ResultSet::ResultSet(MYSQL* connection) {
  const ClientApi& api = client_api();
  if (connection == nullptr || !api.complete()) return;
  result_.reset(api.store_result(connection));
  if (result_ == nullptr) return;
  row_ = api.fetch_row(result_.get());
  lengths_ = row_ == nullptr ? nullptr : api.fetch_lengths(result_.get());
}

std::uint64_t ResultSet::row_count() const noexcept {
  return result_ == nullptr ? 0 : client_api().num_rows(result_.get());
}

long ResultSet::column_index(std::string_view column) const noexcept {
  const ClientApi& api = client_api();
  const unsigned int count = api.num_fields(result_.get());
  for (unsigned int i = 0; i < count; ++i) {
    const MYSQL_FIELD* field = api.fetch_field_direct(result_.get(), i);
    if (field != nullptr && field->name != nullptr && column == field->name) return static_cast<long>(i);
  }
  return -1;
}

std::string ResultSet::text(std::string_view column) const {
  if (row_ == nullptr) return {};
  const long index = column_index(column);
  if (index < 0 || row_[index] == nullptr) return {};
  return std::string(row_[index], lengths_[index]);
}

int32_t ResultSet::integer(std::string_view column) const { return leading_integer(text(column)); }

void ResultSet::next() noexcept {
  if (row_ == nullptr) return;
  row_ = client_api().fetch_row(result_.get());
  lengths_ = row_ == nullptr ? nullptr : client_api().fetch_lengths(result_.get());
}

}  // namespace kq
