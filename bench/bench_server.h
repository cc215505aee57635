// The benchmark's private MariaDB server (the hosts' private-server library): a fresh server in a
// temporary folder, served on a Unix socket only, stopped (and its folder removed) when this
// object goes, on SIGINT/SIGTERM, and by the kernel when the benchmark itself dies.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "host/support/private_server.h"

namespace kq::bench {

class PrivateServer {
 public:
  // `extra_options` go after the server's own settings, so they can override them.
  explicit PrivateServer(const std::vector<std::string>& extra_options);
  ~PrivateServer();
  PrivateServer(const PrivateServer&) = delete;
  PrivateServer& operator=(const PrivateServer&) = delete;

  std::string socket() const { return server_.socket().string(); }
  pid_t pid() const noexcept { return child_.pid(); }

 private:
  void stop() noexcept;

  support::PrivateServer server_;
  support::ChildProcess child_;
};

// The server process behind `socket`, read from its pid file (-1 when unknown).
pid_t server_pid_of_running(const std::string& pid_file);

}  // namespace kq::bench
