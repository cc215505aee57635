/*
 * Runs a MariaDB server of the benchmark's own in a new temporary folder and takes it down again.
 * The constructor prepares the folder, installs, sets the signal handlers, starts the child and
 * waits up to 60 seconds for it; stop() undoes this from the destructor or after a failed start.
 * The handlers reach the child through one file-level pid, so they cover a single server at a
 * time.
 */
#include "bench/bench_server.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace kq::bench {
namespace {

using namespace std::chrono_literals;

// The server to stop from a signal handler (only async-signal-safe calls there).
volatile pid_t server_to_stop = -1;

// Leaves with the shell's usual status for a signal, 128 plus its number: SIGINT, which is 2,
// gives 130. _exit runs no destructors, so stop() is not part of this path.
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

std::filesystem::path temporary_folder() {
  char folder[] = "/tmp/kq035-bench.XXXXXX";
  if (mkdtemp(folder) == nullptr) throw std::runtime_error("cannot create a temporary folder");
  return folder;
}

std::vector<std::string> bench_options(const std::vector<std::string>& extra_options) {
  std::vector<std::string> options{"--innodb-buffer-pool-size=1G", "--innodb-flush-log-at-trx-commit=0",
                                   "--skip-log-bin",                "--max-connections=200",
                                   "--log-output=TABLE",            "--general-log=0",
                                   "--performance-schema=OFF"};
  options.insert(options.end(), extra_options.begin(), extra_options.end());
  return options;
}

}  // namespace

PrivateServer::PrivateServer(const std::vector<std::string>& extra_options)
    : server_({temporary_folder(), support::AdminAccess::root_without_password, {}, bench_options(extra_options)}) {
  // A constructor that throws gets no destructor call, so the child and the folder are cleared
  // here before the error goes on.
  try {
    server_.prepare_folder();
    server_.install();
    // Set before the child exists; until its pid is stored, -1 makes the handler exit without
    // sending a signal.
    stop_server_on_signals();
    child_ = server_.start_child();
    server_to_stop = child_.pid();
    if (!server_.wait_until_ready(60s, &child_)) {
      throw std::runtime_error("the bench server did not start; see " + server_.error_log().string());
    }
  } catch (...) {
    stop();
    throw;
  }
}

PrivateServer::~PrivateServer() { stop(); }

// Asks with SIGTERM, looks every 100 ms for up to 30 s, then kills and reaps. The stored pid is
// cleared after that, since the system may give the number to another process. The folder goes
// last, when the server no longer writes to it, and errors there are dropped because a destructor
// calls this.
void PrivateServer::stop() noexcept {
  if (child_.pid() > 0) {
    child_.signal(SIGTERM);
    for (auto waited = 0ms; waited < 30s && !child_.has_ended(); waited += 100ms) std::this_thread::sleep_for(100ms);
    child_.kill();
    child_.wait();
    server_to_stop = -1;
  }
  std::error_code ignored;
  std::filesystem::remove_all(server_.folder(), ignored);
}

pid_t server_pid_of_running(const std::string& pid_file) {
  std::ifstream file(pid_file);
  pid_t pid = -1;
  // A failed number read can set pid to 0, so -1 is returned explicitly.
  if (!(file >> pid)) return -1;
  return pid;
}

}  // namespace kq::bench
