// The tool's private demo server: Debian's mariadbd on a Unix socket only, with its data under
// ${XDG_DATA_HOME:-$HOME/.local/share}/kq035 (a folder only its owner may enter), installed on
// first use, started on demand (its buffer pool sized for the data it holds:
// host/kq035/buffer_pool_size.h) and left running until `kq035 db stop`. Only the owning OS user
// gets in, by the socket's peer credentials; there is no password.
#pragma once

#include <memory>
#include <string>

#include "host/kq035/connection.h"
#include "host/support/private_server.h"

namespace kq::tool {

inline constexpr char demo_database_name[] = "kq035_demo";

// Resizes the running demo server's buffer pool for the data it now holds (after the demo
// database is filled); the server keeps its pool when it will not change it.
void size_demo_buffer_pool(const Connection& connection);

// The owner's account on the demo server's socket, on the demo database.
ConnectionTarget demo_server_target();

// Locks the demo server's folder, then installs and starts the server unless it already accepts
// connections. The lock is held while the answer lives, so that the caller may fill the demo
// database before any other kq035 process uses the server.
[[nodiscard]] std::unique_ptr<support::FolderLock> start_demo_server();
// Stops our running server and waits until it has gone; answers a line for the user. A stale or
// foreign pid file stops nothing.
std::string stop_demo_server();
struct DemoServerStatus {
  bool running = false;
  std::string line;  // for the user
};
DemoServerStatus demo_server_status();

}  // namespace kq::tool
