/*
 * Opens MySQL connections through the table of client functions, so the same code works whether
 * they are linked or loaded at run time.
 */
#include "host/support/gbk_connection.h"

#include "host/support/host_client.h"

namespace kq::support {
namespace {

const char* or_null(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

}  // namespace

void CloseConnection::operator()(MYSQL* connection) const noexcept { host_client().close(connection); }

ConnectionPointer open_gbk_connection(const ServerAddress& address, const std::function<void(MYSQL*)>& more_options) {
  const HostClient& client = host_client();
  ConnectionPointer connection(client.init(nullptr));
  if (connection == nullptr) throw ConnectionError("out of memory");
  if (more_options) more_options(connection.get());
  // Comes after `more_options`, so gbk replaces a character set chosen there.
  client.options(connection.get(), MYSQL_SET_CHARSET_NAME, "gbk");
  const char* password = address.password ? address.password->c_str() : nullptr;
  if (client.real_connect(connection.get(), or_null(address.host), or_null(address.user), password,
                          or_null(address.database), address.port, or_null(address.socket), 0) == nullptr) {
    // The exception copies the text, which belongs to the handle that unwinding then closes.
    throw ConnectionError(client.error(connection.get()), client.error_number(connection.get()));
  }
  return connection;
}

}  // namespace kq::support
