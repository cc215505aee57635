// The tool's private demo server: Debian's mariadbd on a Unix socket only, with its data under
// ${XDG_DATA_HOME:-$HOME/.local/share}/kq035, installed on first use, started on demand and
// left running until `kq035 db stop`.
#pragma once

#include <string>

#include "host/kq035/connection.h"

namespace kq::tool {

inline constexpr char demo_database_name[] = "kq035_demo";

// Root on the demo server's socket, on the demo database.
ConnectionTarget demo_server_target();

// Installs and starts the server unless it already accepts connections.
void ensure_demo_server_running();
// Stops a running server and waits until it has gone; answers a line for the user.
std::string stop_demo_server();
struct DemoServerStatus {
  bool running = false;
  std::string line;  // for the user
};
DemoServerStatus demo_server_status();

}  // namespace kq::tool
