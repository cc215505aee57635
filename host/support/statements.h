// Statements that a host program runs on its own connection, and that must succeed.
#pragma once

#include <mysql.h>

#include <stdexcept>
#include <string_view>

#include "data/query.h"

namespace kq::support {

// The server's reason why it refused a statement.
class StatementError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Runs the statement and takes its stored rows: none for a statement that selects nothing (or
// whose rows could not be read). Throws StatementError when the server refuses it. A host
// program's one way to read rows; kq::query (data/query.h) where a refusal is an answer.
ResultSet run_statement(MYSQL* connection, std::string_view statement);

// Runs the statement and drops its rows. Throws StatementError when the server refuses it.
void execute_statement(MYSQL* connection, std::string_view statement);

}  // namespace kq::support
