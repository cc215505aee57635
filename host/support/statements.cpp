/*
 * Runs statements on a host's connection and turns a refusal into an exception.
 */
#include "host/support/statements.h"

#include "host/support/host_client.h"

namespace kq::support {

ResultSet run_statement(MYSQL* connection, std::string_view statement) {
  const HostClient& client = host_client();
  if (client.real_query(connection, statement.data(), static_cast<unsigned long>(statement.size())) != 0) {
    throw StatementError(client.error(connection));
  }
  // Fetched even if the caller drops them: unread rows would block the connection's next
  // statement.
  return ResultSet(client.store_result(connection));
}

void execute_statement(MYSQL* connection, std::string_view statement) { run_statement(connection, statement); }

}  // namespace kq::support
