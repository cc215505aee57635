// Which server a connection talks to, as far as the module's statements depend on it.
#pragma once

#include <string_view>

#include "data/client_api.h"

namespace kq {

struct ServerVersion {
  bool mariadb = false;
  // major * 10000 + minor * 100 + patch: 10.11.19 is 101119, 8.0.36 is 80036; 0 when unknown.
  unsigned long number = 0;
};

// Reads a server's version text: "10.11.19-MariaDB-0+deb12u1", or the same behind the "5.5.5-"
// prefix that MariaDB servers send to MySQL's client library, or "8.0.36".
ServerVersion parse_server_version(std::string_view version_text) noexcept;

// The server of the connection, from the version text its client library keeps (no round trip).
ServerVersion server_version(MYSQL* connection);

}  // namespace kq
