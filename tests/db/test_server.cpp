// The tests' private MariaDB server: `kq035-test-server start DIR [--port N]` installs a fresh
// server in DIR and starts it on a Unix socket whose path it writes to DIR/socket (in a /tmp
// folder of its own: DIR may be too deep for a socket's name); with --port it also listens on
// TCP port N of 127.0.0.1, for clients that cannot reach the socket (Windows builds under Wine).
// root has no password: the tests connect as root. `kq035-test-server stop DIR` stops it.
#include <stdlib.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/support/private_server.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using kq::support::PrivateServer;

fs::path written_socket(const fs::path& folder) {
  std::ifstream file(folder / "socket");
  std::string path;
  std::getline(file, path);
  return path;
}

PrivateServer server_in(const fs::path& folder, const fs::path& socket, std::vector<std::string> extra_options = {}) {
  return PrivateServer({folder, kq::support::AdminAccess::root_without_password, socket, std::move(extra_options)});
}

void stop(const fs::path& folder) {
  const fs::path socket = written_socket(folder);
  if (!server_in(folder, socket).stop(10s, true)) throw std::runtime_error("the test server did not stop");
  // Only the socket and its own folder, and that folder only when nothing else is in it: a socket
  // file written by an older test server stood in /tmp itself.
  std::error_code ignored;
  if (socket.empty()) return;
  fs::remove(socket, ignored);
  fs::remove(socket.string() + ".lock", ignored);
  fs::remove(socket.parent_path(), ignored);
}

std::vector<std::string> server_options(const std::string& port) {
  std::vector<std::string> options{"--innodb-buffer-pool-size=128M", "--innodb-flush-log-at-trx-commit=0",
                                   "--skip-log-bin", "--max-connections=500"};
  if (!port.empty()) options.insert(options.end(), {"--skip-networking=0", "--port=" + port, "--bind-address=127.0.0.1"});
  return options;
}

int start(const fs::path& folder, const std::string& port) {
  if (fs::exists(folder)) stop(folder);
  fs::remove_all(folder);
  char socket_folder[] = "/tmp/kq035-test.XXXXXX";
  if (mkdtemp(socket_folder) == nullptr) throw std::runtime_error("cannot create a folder in /tmp");
  const PrivateServer server = server_in(folder, fs::path(socket_folder) / "s.sock", server_options(port));
  server.prepare_folder();
  std::ofstream(folder / "socket") << server.socket().string() << "\n";
  server.install();
  server.start_detached();
  if (server.wait_until_ready(30s)) return 0;
  std::fprintf(stderr, "the test server did not start; see %s\n", server.error_log().c_str());
  std::ifstream log(server.error_log());
  std::fprintf(stderr, "%s", std::string(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()).c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  try {
    if (arguments.size() == 2 && arguments[0] == "stop") {
      if (fs::exists(arguments[1])) stop(fs::absolute(arguments[1]));
      return 0;
    }
    if (arguments.size() == 2 && arguments[0] == "start") return start(fs::absolute(arguments[1]), "");
    if (arguments.size() == 4 && arguments[0] == "start" && arguments[2] == "--port") {
      return start(fs::absolute(arguments[1]), arguments[3]);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kq035-test-server: %s\n", error.what());
    return 1;
  }
  std::fprintf(stderr, "usage: kq035-test-server start DIR [--port N] | stop DIR\n");
  return 2;
}
