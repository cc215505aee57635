// The connection options of the command line, turned into the server to connect to: the named
// server, or else the private demo server, started and filled with demo data on first use.
#pragma once

#include <string>

#include "host/kq035/connection.h"

namespace kq::tool {

struct ConnectionOptions {
  std::string host, socket, user, database, defaults_file;
  unsigned port = 0;
  bool ask_password = false;
  ConnectionLimits limits{};

  // True when any option names a server, which then is used instead of the demo server.
  bool names_a_server() const;
};

// The target to connect to. Asks for the password now when -p was given, else takes MYSQL_PWD.
// Without a named server: the demo server, started, and its demo database filled on first use.
ConnectionTarget resolve_target(const ConnectionOptions& options);

}  // namespace kq::tool
