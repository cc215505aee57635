// A connection opened as a host opens it: the GBK character set set through mysql_options before
// connecting, so that the server reads and sends GBK and escaping knows GBK's two-byte
// characters; multi-statements stay off. For every program that plays a host.
#pragma once

#include <mysql.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace kq::support {

// Where and as whom to connect. Empty texts are left to the option files or the client library's
// defaults; no password means none is sent.
struct ServerAddress {
  std::string host{}, socket{}, user{}, database{};
  unsigned port = 0;
  std::optional<std::string> password{};
};

// The client library's reason why a connection could not be opened, and its error number (0
// when the client library gave none).
class ConnectionError : public std::runtime_error {
 public:
  explicit ConnectionError(const std::string& what, unsigned int number = 0) : std::runtime_error(what), number_(number) {}
  unsigned int number() const noexcept { return number_; }

 private:
  unsigned int number_;
};

struct CloseConnection {
  void operator()(MYSQL* connection) const noexcept;
};
using ConnectionPointer = std::unique_ptr<MYSQL, CloseConnection>;

// Opens a GBK connection; `more_options`, when given, sets further options before it connects.
// Throws ConnectionError.
ConnectionPointer open_gbk_connection(const ServerAddress& address,
                                      const std::function<void(MYSQL*)>& more_options = nullptr);

}  // namespace kq::support
