// A private MariaDB server that lives in one folder of its owner: Debian's mariadbd on a Unix
// socket, with its data, socket, pid file, logs and the only folder it may read or write files
// in, and its temporary files (a server starting up removes the temporary files it finds in its
// folder, so no two servers may share one), all inside that folder (0700). Installed on first use, started, waited for and stopped;
// a lock on the folder lets one process at a time install, start or fill it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/support/child_process.h"

namespace kq::support {

// Who may log in as the server's administrator.
enum class AdminAccess {
  // Only the owning OS user, by the Unix socket's peer credentials, as the MariaDB account of
  // the owner's name (root when the owner is root). No password exists.
  owner_by_socket,
  // root without a password, for whoever reaches the server: test and benchmark servers, whose
  // socket only the owner can reach (and a TCP port of 127.0.0.1 where a test asks for one).
  root_without_password,
};

struct ServerSettings {
  std::filesystem::path folder;
  AdminAccess access = AdminAccess::owner_by_socket;
  // The socket's path; empty: mysqld.sock in the folder. (A socket path must stay under 108 bytes.)
  std::filesystem::path socket;
  // Given after the server's own options, so they can override them.
  std::vector<std::string> extra_options;
};

// The exclusive lock on a server's folder (flock), held until this object goes.
class FolderLock {
 public:
  explicit FolderLock(const std::filesystem::path& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int descriptor_ = -1;
};

// What a look at the socket finds: nothing there or refused means the server is not running;
// a server that takes the connection but has not greeted yet is starting.
enum class SocketState { not_running, starting, accepting, unreachable };

class PrivateServer {
 public:
  explicit PrivateServer(ServerSettings settings);

  const std::filesystem::path& folder() const noexcept { return settings_.folder; }
  const std::filesystem::path& socket() const noexcept { return socket_; }
  std::filesystem::path data_folder() const { return folder() / "data"; }
  std::filesystem::path pid_file() const { return folder() / "mysqld.pid"; }
  std::filesystem::path error_log() const { return folder() / "mysqld.log"; }
  // The account that the owner logs in with.
  std::string admin_user() const;

  // Creates the folder (0700) when it is missing; throws std::runtime_error with a clear message
  // when it is not the owner's, or others may enter or change it.
  void prepare_folder() const;
  bool installed() const;
  // mariadb-install-db into the data folder; throws when it fails.
  void install() const;
  // Starts mariadbd in a session of its own that outlives this process.
  void start_detached() const;
  // Starts mariadbd as a child that the kernel stops (SIGTERM) when this process dies.
  ChildProcess start_child() const;
  // Waits until the socket accepts connections; false after `limit`, or at once when the child
  // (if given) has ended.
  bool wait_until_ready(std::chrono::milliseconds limit, ChildProcess* child = nullptr) const;
  SocketState socket_state() const;
  // The pid of the server in the pid file, when that process is a mariadbd serving this folder's
  // data; a stale or foreign pid gives nothing.
  std::optional<pid_t> server_pid() const;
  // Stops the server named by the pid file if it is ours, SIGKILL after `limit` when `force`;
  // true when no server of ours runs any more.
  bool stop(std::chrono::milliseconds limit, bool force) const;

 private:
  std::vector<std::string> server_arguments() const;

  ServerSettings settings_;
  std::filesystem::path socket_;
};

}  // namespace kq::support
