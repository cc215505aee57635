#include "host/kq035/demo_server.h"

#include <mysql.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "host/kq035/buffer_pool_size.h"
#include "host/kq035/tool_error.h"
#include "report/translation.h"

namespace kq::tool {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path server_folder() {
  if (const char* data_home = std::getenv("XDG_DATA_HOME"); data_home != nullptr && *data_home != '\0') {
    return fs::path(data_home) / "kq035";
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') throw ToolError(report::tr("neither XDG_DATA_HOME nor HOME is set"));
  return fs::path(home) / ".local" / "share" / "kq035";
}

// The bytes of the server's tablespaces, the files of its tables' rows and indexes.
std::uint64_t tablespace_bytes(const fs::path& data_folder) {
  std::uint64_t bytes = 0;
  std::error_code error;
  for (fs::recursive_directory_iterator file(data_folder, error), end; !error && file != end; file.increment(error)) {
    if (file->is_regular_file(error) && file->path().extension() == ".ibd") bytes += file->file_size(error);
  }
  return bytes;
}

std::uint64_t machine_memory_bytes() {
  const long pages = sysconf(_SC_PHYS_PAGES), page_size = sysconf(_SC_PAGE_SIZE);
  return pages > 0 && page_size > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size) : 0;
}

std::uint64_t pool_for_folder(const fs::path& data_folder) {
  return demo_buffer_pool_bytes(tablespace_bytes(data_folder), machine_memory_bytes());
}

// `pool_bytes`: the buffer pool it starts with, when it is started.
support::PrivateServer demo_server(std::uint64_t pool_bytes = 0) {
  std::vector<std::string> options;
  if (pool_bytes != 0) options.push_back("--innodb-buffer-pool-size=" + std::to_string(pool_bytes));
  support::PrivateServer server({server_folder(), support::AdminAccess::owner_by_socket, {}, std::move(options)});
  if (server.socket().string().size() >= 108) {
    throw ToolError(report::tr_format("the demo server's socket path is too long: {path}", fmt::arg("path", server.socket().string())));
  }
  return server;
}

// Starts the server unless one of ours runs; the caller holds the folder's lock.
void ensure_running(const support::PrivateServer& server) {
  switch (server.socket_state()) {
    case support::SocketState::accepting: return;
    case support::SocketState::unreachable:
      throw ToolError(report::tr_format("the demo server's socket {path} cannot be reached", fmt::arg("path", server.socket().string())));
    case support::SocketState::not_running:
    case support::SocketState::starting: break;
  }
  if (!server.server_pid()) {
    if (!server.installed()) server.install();
    server.start_detached();
  }
  if (!server.wait_until_ready(60s)) throw ToolError(report::tr_format("the demo server did not start; see {log}", fmt::arg("log", server.error_log().string())));
}

}  // namespace

void size_demo_buffer_pool(const Connection& connection) {
  const std::string statement =
      "SET GLOBAL innodb_buffer_pool_size = " + std::to_string(pool_for_folder(demo_server().data_folder()));
  mysql_real_query(connection.get(), statement.data(), statement.size());
}

ConnectionTarget demo_server_target() {
  const support::PrivateServer server = demo_server();
  const std::string socket = server.socket().string();
  // An empty password, never MYSQL_PWD: the server knows the owner by the socket's credentials.
  return {"", socket, server.admin_user(), demo_database_name, "", 0, "", std::string(),
          report::tr_format("the demo server (socket {socket})", fmt::arg("socket", socket))};
}

std::unique_ptr<support::FolderLock> start_demo_server() {
  try {
    demo_server().prepare_folder();
    const support::PrivateServer server = demo_server(pool_for_folder(demo_server().data_folder()));
    auto lock = std::make_unique<support::FolderLock>(server.folder());
    ensure_running(server);
    return lock;
  } catch (const std::runtime_error& error) {
    throw ToolError(error.what());
  }
}

std::string stop_demo_server() {
  const support::PrivateServer server = demo_server();
  const std::optional<pid_t> pid = server.server_pid();
  if (!pid && server.socket_state() == support::SocketState::accepting) {
    throw ToolError(report::tr_format("the pid file {path} names no server of this folder: nothing was stopped",
                                      fmt::arg("path", server.pid_file().string())));
  }
  if (!pid) return report::tr("the demo server is not running");
  if (!server.stop(60s, false)) throw ToolError(report::tr_format("the demo server (pid {pid}) did not stop within a minute", fmt::arg("pid", *pid)));
  return report::tr("the demo server has stopped");
}

DemoServerStatus demo_server_status() {
  const support::PrivateServer server = demo_server();
  const std::optional<pid_t> pid = server.server_pid();
  if (!pid || server.socket_state() != support::SocketState::accepting) {
    return {false, report::tr_format("the demo server is not running (data in {folder})", fmt::arg("folder", server.folder().string()))};
  }
  return {true, report::tr_format("the demo server is running: pid {pid}, socket {socket}, data in {folder}",
                                  fmt::arg("pid", *pid), fmt::arg("socket", server.socket().string()),
                                  fmt::arg("folder", server.folder().string()))};
}

}  // namespace kq::tool
