#include "host/kq035/demo_server.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fmt/format.h>

#include "host/kq035/child_process.h"
#include "host/kq035/tool_error.h"

namespace kq::tool {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path server_folder() {
  if (const char* data_home = std::getenv("XDG_DATA_HOME"); data_home != nullptr && *data_home != '\0') {
    return fs::path(data_home) / "kq035";
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') throw ToolError("neither XDG_DATA_HOME nor HOME is set");
  return fs::path(home) / ".local" / "share" / "kq035";
}

fs::path socket_path() { return server_folder() / "mysqld.sock"; }
fs::path data_folder() { return server_folder() / "data"; }
fs::path pid_file() { return server_folder() / "mysqld.pid"; }
fs::path log_file() { return server_folder() / "mysqld.log"; }

bool accepts_connections() {
  ConnectionTarget target = demo_server_target();
  target.database.clear();
  try {
    const Connection probe(target);
    return true;
  } catch (const ToolError&) {
    return false;
  }
}

std::vector<std::string> with_user(std::vector<std::string> argv) {
  if (geteuid() == 0) argv.emplace_back("--user=root");
  return argv;
}

void install_server() {
  fs::create_directories(server_folder());
  const std::string log = (server_folder() / "install.log").string();
  const int status = run_program(with_user({find_program("mariadb-install-db", "/usr/bin/mariadb-install-db"),
                                            "--no-defaults", "--auth-root-authentication-method=normal",
                                            "--skip-test-db", "--datadir=" + data_folder().string()}),
                                 log);
  if (status != 0) throw ToolError("cannot install the demo server (status " + std::to_string(status) + "); see " + log);
}

void start_server() {
  start_detached(with_user({find_program("mariadbd", "/usr/sbin/mariadbd"), "--no-defaults", "--skip-networking",
                            "--socket=" + socket_path().string(), "--datadir=" + data_folder().string(),
                            "--pid-file=" + pid_file().string(), "--character-set-server=gbk",
                            "--collation-server=gbk_chinese_ci"}),
                 log_file().string());
}

std::optional<pid_t> server_pid() {
  std::ifstream file(pid_file());
  long pid = 0;
  if (!(file >> pid) || pid <= 0 || kill(static_cast<pid_t>(pid), 0) != 0) return std::nullopt;
  return static_cast<pid_t>(pid);
}

}  // namespace

ConnectionTarget demo_server_target() {
  const std::string socket = socket_path().string();
  return {"", socket, "root", demo_database_name, "", 0, "", std::nullopt, "the demo server (socket " + socket + ")"};
}

void ensure_demo_server_running() {
  if (socket_path().string().size() >= 108) throw ToolError("the demo server's socket path is too long: " + socket_path().string());
  if (accepts_connections()) return;
  if (!fs::exists(data_folder() / "mysql")) install_server();
  start_server();
  for (auto waited = 0ms; waited < 60s; waited += 100ms) {
    if (accepts_connections()) return;
    std::this_thread::sleep_for(100ms);
  }
  throw ToolError("the demo server did not start; see " + log_file().string());
}

std::string stop_demo_server() {
  const std::optional<pid_t> pid = server_pid();
  if (!pid) return "the demo server is not running";
  kill(*pid, SIGTERM);
  for (auto waited = 0ms; waited < 60s; waited += 100ms) {
    if (kill(*pid, 0) != 0) return "the demo server has stopped";
    std::this_thread::sleep_for(100ms);
  }
  throw ToolError(fmt::format("the demo server (pid {}) did not stop within a minute", *pid));
}

DemoServerStatus demo_server_status() {
  const std::optional<pid_t> pid = server_pid();
  if (!pid || !accepts_connections()) return {false, "the demo server is not running (data in " + server_folder().string() + ")"};
  return {true, fmt::format("the demo server is running: pid {}, socket {}, data in {}", *pid, socket_path().string(),
                            server_folder().string())};
}

}  // namespace kq::tool
