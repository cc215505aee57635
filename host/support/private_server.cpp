/*
 * Runs a MariaDB server out of one private folder. prepare_folder goes first, since FolderLock and
 * the logs need the folder to exist; then come install when nothing is installed, one of the two
 * starts, and wait_until_ready, which polls socket_state. The object holds only settings and
 * paths: what is installed or running is read afresh from the folder, the socket and /proc. So
 * stop needs nothing from the start and also works on a server that another process started.
 */
#include "host/support/private_server.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace kq::support {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Takes the effective user, because that is the identity a Unix socket's peer credentials carry.
std::string owner_name() {
  const passwd* entry = getpwuid(geteuid());
  if (entry == nullptr) throw std::runtime_error("the current user has no name in the user database");
  return entry->pw_name;
}

// Searches fixed folders in this order, not the caller's PATH.
std::string program(const char* name) {
  for (const char* folder : {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/"}) {
    const std::string candidate = std::string(folder) + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  throw std::runtime_error(std::string("cannot find ") + name + " (Debian package mariadb-server)");
}

// The server and its installer see no variable of ours (no MYSQL_PWD, no other secret in their
// /proc/PID/environ): a fixed PATH, and the time zone when one is set.
std::vector<std::string> clean_environment() {
  std::vector<std::string> variables{"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "LC_ALL=C"};
  if (const char* zone = std::getenv("TZ")) variables.push_back(std::string("TZ=") + zone);
  return variables;
}

// Input from /dev/null, output and errors added to the log.
ChildSettings logged(std::vector<std::string> arguments, const fs::path& log) {
  // Both streams open the same file; appending keeps one from overwriting the other, and keeps the
  // output of earlier runs.
  return {std::move(arguments), clean_environment(), OutputFile{log, true}, OutputFile{log, true}, ChildGroup::ours, 0};
}

// Covers a server that is our child and one that is not. A dead child must be reaped, since a
// zombie still answers kill(pid, 0); for another's process waitpid fails and ESRCH tells that it
// is gone.
bool has_exited(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) == pid) return true;  // our child, now reaped
  return kill(pid, 0) != 0 && errno == ESRCH;
}

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// True when the process runs mariadbd (or mysqld) with exactly this data folder.
bool serves(pid_t pid, const fs::path& data_folder) {
  const fs::path process = fs::path("/proc") / std::to_string(pid);
  std::error_code error;
  const std::string executable = fs::read_symlink(process / "exe", error).filename().string();
  // Only the start of the name is compared, so the link still matches when the kernel adds "
  // (deleted)" because an upgrade replaced the program.
  if (error || (executable.rfind("mariadbd", 0) != 0 && executable.rfind("mysqld", 0) != 0)) return false;
  const std::string command_line = read_file(process / "cmdline");
  const std::string wanted = "--datadir=" + data_folder.string();
  // The arguments are separated by NUL bytes. Comparing each as a whole keeps a server on /a/data2
  // from passing for one on /a/data.
  for (std::size_t start = 0; start < command_line.size();) {
    const std::size_t end = command_line.find('\0', start);
    if (command_line.compare(start, end - start, wanted) == 0) return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

// True when the server sends its greeting on a new connection within a second: it has reached
// its loop of connections (a server that only listens yet may still lose a SIGTERM).
bool greets(int descriptor) {
  pollfd readable{descriptor, POLLIN, 0};
  char first_byte = 0;
  // A connection closed by the server is readable too, but read then returns 0, which is no
  // greeting.
  return poll(&readable, 1, 1000) == 1 && read(descriptor, &first_byte, 1) == 1;
}

std::string octal_mode(fs::perms permissions) {
  char text[8];
  // The mask drops the file type: 040755 gives "0755".
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(permissions) & 07777U);
  return text;
}

}  // namespace

FolderLock::FolderLock(const fs::path& folder) {
  const fs::path path = folder / "lock";
  // A flock belongs to the open file, so a server that inherited the descriptor would keep the
  // lock after us; O_CLOEXEC prevents that. O_NOFOLLOW refuses a symbolic link of this name.
  descriptor_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (descriptor_ < 0) throw std::runtime_error("cannot open " + path.string() + ": " + std::strerror(errno));
  // Waits without limit for another holder; a signal only restarts the wait.
  while (flock(descriptor_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      close(descriptor_);
      throw std::runtime_error("cannot lock " + path.string() + ": " + std::strerror(errno));
    }
  }
}

// Closing gives up the lock; the file stays for the next holder.
FolderLock::~FolderLock() { close(descriptor_); }

PrivateServer::PrivateServer(ServerSettings settings)
    : settings_(std::move(settings)),
      socket_(settings_.socket.empty() ? settings_.folder / "mysqld.sock" : settings_.socket) {}

std::string PrivateServer::admin_user() const {
  return settings_.access == AdminAccess::owner_by_socket ? owner_name() : "root";
}

void PrivateServer::prepare_folder() const {
  std::error_code error;
  // A failure here shows in the mkdir below, which reports it. The folder itself is left to mkdir
  // so that it is never wider than 0700, even briefly.
  fs::create_directories(folder().parent_path(), error);
  if (mkdir(folder().c_str(), 0700) != 0 && errno != EEXIST) {
    throw std::runtime_error("cannot create " + folder().string() + ": " + std::strerror(errno));
  }
  struct stat status {};
  // lstat does not follow a symbolic link, so a link in the folder's place is refused below as not
  // a folder.
  if (lstat(folder().c_str(), &status) != 0) {
    throw std::runtime_error("cannot read " + folder().string() + ": " + std::strerror(errno));
  }
  if (!S_ISDIR(status.st_mode)) throw std::runtime_error(folder().string() + " is not a folder");
  if (status.st_uid != geteuid()) {
    throw std::runtime_error("the server folder " + folder().string() + " belongs to another user (uid " +
                             std::to_string(status.st_uid) + "); refusing to use it");
  }
  // One bit for group or others is enough to refuse: 0750 & 077 is 050, while 0700 leaves 0.
  if ((status.st_mode & 077) != 0) {
    throw std::runtime_error("the server folder " + folder().string() + " is open to others (mode " +
                             octal_mode(static_cast<fs::perms>(status.st_mode)) +
                             "); refusing to use it: make it 0700 (chmod 700) or remove it");
  }
  for (const fs::path& own : {folder() / "files", folder() / "tmp"}) {
    if (mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) {
      throw std::runtime_error("cannot create " + own.string() + ": " + std::strerror(errno));
    }
  }
}

bool PrivateServer::installed() const { return fs::exists(data_folder() / "mysql"); }

void PrivateServer::install() const {
  std::vector<std::string> arguments{program("mariadb-install-db"), "--no-defaults", "--skip-test-db",
                                     "--datadir=" + data_folder().string(), "--tmpdir=" + (folder() / "tmp").string()};
  if (geteuid() == 0) arguments.emplace_back("--user=root");
  if (settings_.access == AdminAccess::owner_by_socket) {
    arguments.insert(arguments.end(), {"--auth-root-authentication-method=socket", "--auth-root-socket-user=" + owner_name()});
  } else {
    arguments.emplace_back("--auth-root-authentication-method=normal");
  }
  const fs::path log = folder() / "install.log";
  ChildProcess installer(logged(arguments, log));
  const int status = installer.wait();
  if (status != 0) {
    throw std::runtime_error("cannot install the server (mariadb-install-db status " + std::to_string(status) + "); see " +
                             log.string());
  }
}

std::vector<std::string> PrivateServer::server_arguments() const {
  std::vector<std::string> arguments{program("mariadbd"), "--no-defaults"};
  // mariadbd refuses to run as root unless told so explicitly.
  if (geteuid() == 0) arguments.emplace_back("--user=root");
  arguments.insert(arguments.end(),
                   {"--datadir=" + data_folder().string(), "--socket=" + socket().string(), "--skip-networking",
                    "--pid-file=" + pid_file().string(), "--log-error=" + error_log().string(),
                    "--tmpdir=" + (folder() / "tmp").string(),
                    "--secure-file-priv=" + (folder() / "files").string(), "--local-infile=0",
                    "--character-set-server=gbk", "--collation-server=gbk_chinese_ci"});
  arguments.insert(arguments.end(), settings_.extra_options.begin(), settings_.extra_options.end());
  return arguments;
}

void PrivateServer::start_detached() const {
  // Qualified to reach the free function; the plain name would find this member.
  support::start_detached(logged(server_arguments(), folder() / "mysqld.out"));
}

// The death signal is tied to the thread that calls this, so call it from a thread that lives as
// long as the server is needed.
ChildProcess PrivateServer::start_child() const {
  ChildSettings settings = logged(server_arguments(), folder() / "mysqld.out");
  settings.group = ChildGroup::own_session;
  settings.parent_death_signal = SIGTERM;
  return ChildProcess(settings);
}

SocketState PrivateServer::socket_state() const {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = socket().string();
  // The path needs room for its NUL: with Linux's 108-byte sun_path, 107 bytes still fit.
  if (path.size() >= sizeof address.sun_path) return SocketState::unreachable;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return SocketState::unreachable;
  const int result = connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  // Saved at once, because greets and close may change errno.
  const int error = errno;
  const bool greeted = result == 0 && greets(descriptor);
  close(descriptor);
  if (greeted) return SocketState::accepting;
  if (result == 0) return SocketState::starting;
  // ENOENT means no socket file, ECONNREFUSED a file that nobody listens on. Other errors, such as
  // a denied permission, do not tell whether a server runs.
  return error == ENOENT || error == ECONNREFUSED ? SocketState::not_running : SocketState::unreachable;
}

bool PrivateServer::wait_until_ready(std::chrono::milliseconds limit, ChildProcess* child) const {
  // Counts the pauses: a limit of 250 ms gives looks after 0, 100 and 200 ms of them, and a limit
  // of 0 gives none and returns false.
  for (auto waited = 0ms; waited < limit; waited += 100ms) {
    if (socket_state() == SocketState::accepting) return true;
    if (child != nullptr && child->has_ended()) return false;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

std::optional<pid_t> PrivateServer::server_pid() const {
  std::ifstream file(pid_file());
  long pid = 0;
  // A missing or garbled file gives nothing, and so does a number that is not positive, which kill
  // would take for a process group. serves rules out a pid that now belongs to another program.
  if (!(file >> pid) || pid <= 0 || !serves(static_cast<pid_t>(pid), data_folder())) return std::nullopt;
  return static_cast<pid_t>(pid);
}

bool PrivateServer::stop(std::chrono::milliseconds limit, bool force) const {
  // Read once, before the signal: a server that shuts down removes its pid file, perhaps before
  // its process has ended.
  const std::optional<pid_t> pid = server_pid();
  if (!pid) return true;
  kill(*pid, SIGTERM);
  // With a limit of 0 this loop is skipped, and `force` sends SIGKILL right after SIGTERM.
  for (auto waited = 0ms; waited < limit; waited += 100ms) {
    if (has_exited(*pid)) return true;
    std::this_thread::sleep_for(100ms);
  }
  if (!force) return false;
  kill(*pid, SIGKILL);
  // Even SIGKILL takes effect only after a moment, so the end is awaited here too, for up to 10
  // seconds.
  for (auto waited = 0ms; waited < 10s; waited += 100ms) {
    if (has_exited(*pid)) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

}  // namespace kq::support
