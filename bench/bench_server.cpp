#include "bench/bench_server.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "bench/bench_connection.h"

namespace kq::bench {
namespace {

// The server to stop from a signal handler (only async-signal-safe calls there).
volatile pid_t server_to_stop = -1;

void stop_server_and_exit(int signal_number) {
  if (server_to_stop > 0) kill(server_to_stop, SIGTERM);
  _exit(128 + signal_number);
}

void stop_server_on_signals() {
  struct sigaction action {};
  action.sa_handler = stop_server_and_exit;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

// Runs a program with its output going to `log`; in the child, the kernel sends SIGTERM
// when the benchmark dies.
pid_t spawn(const std::vector<std::string>& arguments, const std::string& log) {
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child > 0) return child;
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  setsid();
  if (FILE* out = std::freopen(log.c_str(), "w", stdout)) dup2(fileno(out), STDERR_FILENO);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

int wait_for(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> user_arguments() {
  if (geteuid() == 0) return {"--user=root"};
  return {};
}

std::string server_program() {
  for (const char* candidate : {"/usr/sbin/mariadbd", "/usr/bin/mariadbd"}) {
    if (access(candidate, X_OK) == 0) return candidate;
  }
  return "mariadbd";
}

}  // namespace

PrivateServer::PrivateServer(const std::vector<std::string>& extra_options) {
  char folder[] = "/tmp/kq035-bench.XXXXXX";
  if (mkdtemp(folder) == nullptr) throw std::runtime_error("cannot create a temporary folder");
  folder_ = folder;
  socket_ = folder_ + "/s.sock";
  try {
    install_data_directory();
    start_server(extra_options);
    wait_until_ready();
  } catch (...) {
    stop();
    throw;
  }
}

PrivateServer::~PrivateServer() { stop(); }

void PrivateServer::install_data_directory() const {
  std::vector<std::string> arguments{"mariadb-install-db", "--no-defaults"};
  for (const std::string& user : user_arguments()) arguments.push_back(user);
  for (const char* option : {"--auth-root-authentication-method=normal", "--skip-test-db"}) arguments.push_back(option);
  arguments.push_back("--datadir=" + folder_ + "/data");
  if (wait_for(spawn(arguments, folder_ + "/install.log")) != 0) {
    throw std::runtime_error("mariadb-install-db failed; see " + folder_ + "/install.log");
  }
}

void PrivateServer::start_server(const std::vector<std::string>& extra_options) {
  std::vector<std::string> arguments{server_program(), "--no-defaults"};
  for (const std::string& user : user_arguments()) arguments.push_back(user);
  arguments.insert(arguments.end(),
                   {"--datadir=" + folder_ + "/data", "--socket=" + socket_, "--skip-networking",
                    "--pid-file=" + folder_ + "/mariadbd.pid", "--log-error=" + folder_ + "/error.log",
                    "--character-set-server=gbk", "--collation-server=gbk_chinese_ci",
                    "--innodb-buffer-pool-size=1G", "--innodb-flush-log-at-trx-commit=0", "--skip-log-bin",
                    "--max-connections=200", "--log-output=TABLE", "--general-log=0", "--performance-schema=OFF"});
  arguments.insert(arguments.end(), extra_options.begin(), extra_options.end());
  stop_server_on_signals();
  pid_ = spawn(arguments, folder_ + "/mariadbd.out");
  server_to_stop = pid_;
}

void PrivateServer::wait_until_ready() const {
  for (int attempt = 0; attempt < 600; ++attempt) {
    if (server_answers(socket_)) return;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  throw std::runtime_error("the bench server did not start; see " + folder_ + "/error.log");
}

void PrivateServer::stop() noexcept {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    bool stopped = false;
    for (int attempt = 0; attempt < 300 && !stopped; ++attempt) {
      stopped = waitpid(pid_, &status, WNOHANG) == pid_;
      if (!stopped) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!stopped) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    server_to_stop = -1;
    pid_ = -1;
  }
  std::error_code ignored;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

pid_t server_pid_of_running(const std::string& pid_file) {
  std::ifstream file(pid_file);
  pid_t pid = -1;
  if (!(file >> pid)) return -1;
  return pid;
}

}  // namespace kq::bench
