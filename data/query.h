// Statements on the host's connection: execute, stored result sets, string literals.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "data/client_api.h"

namespace kq {

// Sends one statement; true when the server accepted and ran it. A null connection refuses.
bool execute(MYSQL* connection, std::string_view statement);

// True when the connection was lost or killed by the last call made on it.
bool connection_lost(MYSQL* connection);

// True when the last call made on the connection failed: the server refused its statement or
// the connection was lost.
bool last_call_failed(MYSQL* connection);

// The text escaped for the connection's character set, in single quotes. Without a connection
// no value can be written, and the literal is NULL, which equals nothing.
std::string string_literal(MYSQL* connection, std::string_view text);

// The fully fetched rows of the statement just executed on a connection; the first row is
// current. Released on every path by its destructor.
class ResultSet {
 public:
  // Takes the stored result of the statement just executed on `connection`.
  explicit ResultSet(MYSQL* connection);

  std::uint64_t row_count() const noexcept;

  // The current row's value of the column, as text; NULL, an unknown column or no current row
  // give "". Column names are matched byte for byte.
  std::string text(std::string_view column) const;

  // The leading decimal integer of the column's text, saturated to 32 bits; 0 without digits.
  int32_t integer(std::string_view column) const;

  // Makes the following row current.
  void next() noexcept;

 private:
  struct FreeResult {
    void operator()(MYSQL_RES* result) const noexcept;
  };

  // Index of the column named `column`, or -1.
  long column_index(std::string_view column) const noexcept;

  std::unique_ptr<MYSQL_RES, FreeResult> result_;
  MYSQL_ROW row_ = nullptr;
  unsigned long* lengths_ = nullptr;
};

}  // namespace kq
