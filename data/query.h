// Statements on the host's connection: queries with their stored rows, string literals.
#pragma once

#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/stored_result.h"

namespace kq {

// True when the connection was lost or killed by the last call made on it.
bool connection_lost(MYSQL* connection);

// True when the last call made on the connection failed: the server refused its statement or
// the connection was lost.
bool last_call_failed(MYSQL* connection);

// The text escaped for the connection's character set, in single quotes. Without a connection
// no value can be written, and the literal is NULL, which equals nothing.
std::string string_literal(MYSQL* connection, std::string_view text);

// One row of a result, read by column name.
class ResultRow {
 public:
  ResultRow(MYSQL_RES* result, MYSQL_ROW row, const unsigned long* lengths) noexcept
      : result_(result), row_(row), lengths_(lengths) {}

  // The value of the column, as text; NULL, an unknown column or no row give "". Column names
  // are matched byte for byte.
  std::string text(std::string_view column) const;

  // The value of the column with its length, NUL bytes and all; nothing for NULL, an unknown
  // column or no row. Valid while the result is.
  std::optional<std::string_view> field(std::string_view column) const noexcept;
  std::optional<std::string_view> field(std::size_t index) const noexcept;

  // How many columns the row has; 0 without a row.
  std::size_t size() const noexcept;

  // The leading decimal integer of the column's text, saturated to 32 bits; 0 without digits.
  int32_t integer(std::string_view column) const;

 private:
  MYSQL_RES* result_;
  MYSQL_ROW row_;
  const unsigned long* lengths_;
};

// The rows of one statement (fully fetched, or read one at a time from the server), read once, in
// the order in which the server sent them: `for (const ResultRow& row : result)`. Released on
// every path by its destructor.
class ResultSet {
 public:
  class iterator {
   public:
    using value_type = ResultRow;
    using difference_type = std::ptrdiff_t;

    iterator() noexcept = default;
    explicit iterator(MYSQL_RES* result) noexcept : result_(result) { fetch(); }

    const ResultRow& operator*() const noexcept { return row_; }
    const ResultRow* operator->() const noexcept { return &row_; }
    iterator& operator++() noexcept {
      fetch();
      return *this;
    }
    void operator++(int) noexcept { fetch(); }
    bool operator==(std::default_sentinel_t) const noexcept { return result_ == nullptr; }

   private:
    // Makes the next row current; past the last one the iterator equals the end.
    void fetch() noexcept;

    MYSQL_RES* result_ = nullptr;
    ResultRow row_{nullptr, nullptr, nullptr};
  };

  // Owns a result (stored, or read row by row); a null one has no rows.
  explicit ResultSet(MYSQL_RES* result) noexcept : result_(result) {}

  iterator begin() const noexcept { return iterator(result_.get()); }
  std::default_sentinel_t end() const noexcept { return {}; }

  // The first row; a row without values when there is none.
  ResultRow first_row() const noexcept;

  // False for a statement that selects nothing, or whose rows could not be read.
  bool has_result() const noexcept { return result_ != nullptr; }
  // How many rows it holds.
  std::uint64_t row_count() const noexcept;
  // The names of its columns, in order.
  std::vector<std::string> column_names() const;

 private:
  StoredResult result_;
};

// The text of the column named `column` in the first row of a statement ("" for NULL or no row),
// the rows read one at a time: those after the first are read and dropped, never stored, so a
// statement of many rows costs no memory. Nothing when the server refused the statement (also
// while sending its rows), when the statement yields no result set, or without a connection.
std::optional<std::string> first_row_text(MYSQL* connection, std::string_view statement, std::string_view column);

// Sends one statement and takes its stored rows; nothing when the server refused the statement
// (or there is no connection). An accepted statement whose rows cannot be read has none.
std::optional<ResultSet> query(MYSQL* connection, std::string_view statement);

}  // namespace kq
