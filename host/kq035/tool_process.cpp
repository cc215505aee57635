#include "host/kq035/tool_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "host/kq035/tool_error.h"

extern char** environ;

namespace kq::tool {
namespace {

constexpr std::size_t max_error_text = 64 * 1024;

Pipe close_on_exec_pipe() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw ToolError(std::string("cannot create a pipe: ") + std::strerror(errno));
  return {FileDescriptor(ends[0]), FileDescriptor(ends[1])};
}

std::string name_of(const std::string& variable) { return variable.substr(0, variable.find('=')); }

// The server's environment with the given variables added or replaced.
std::vector<std::string> child_environment(const std::vector<std::string>& changes) {
  std::vector<std::string> variables;
  for (char** at = environ; *at != nullptr; ++at) {
    const std::string variable = *at;
    const bool replaced = std::any_of(changes.begin(), changes.end(),
                                      [&variable](const std::string& change) { return name_of(change) == name_of(variable); });
    if (!replaced) variables.push_back(variable);
  }
  variables.insert(variables.end(), changes.begin(), changes.end());
  return variables;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

class SpawnSettings {
 public:
  SpawnSettings(int output, int errors) {
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions_, output, 1);
    posix_spawn_file_actions_adddup2(&actions_, errors, 2);
    posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
    posix_spawnattr_init(&attributes_);
    posix_spawnattr_setpgroup(&attributes_, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes_, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes_, &defaults);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnSettings() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;

  const posix_spawn_file_actions_t* actions() const noexcept { return &actions_; }
  const posix_spawnattr_t* attributes() const noexcept { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_{};
  posix_spawnattr_t attributes_{};
};

std::string last_line_of(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  const std::size_t start = text.rfind('\n');
  return start == std::string::npos ? text : text.substr(start + 1);
}

int milliseconds_until(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 200));
}

}  // namespace

ToolProcess::ToolProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
  Pipe output = close_on_exec_pipe(), errors = close_on_exec_pipe();
  std::vector<std::string> argv{std::filesystem::read_symlink("/proc/self/exe").string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<std::string> variables = child_environment(environment);
  const SpawnSettings settings(output.write_end.get(), errors.write_end.get());
  std::vector<char*> argument_pointers = pointers_to(argv), variable_pointers = pointers_to(variables);
  const int failed = posix_spawn(&pid_, argument_pointers[0], settings.actions(), settings.attributes(),
                                 argument_pointers.data(), variable_pointers.data());
  if (failed != 0) throw ToolError(std::string("cannot start a computation: ") + std::strerror(failed));
  output_ = std::move(output.read_end);
  errors_ = std::move(errors.read_end);
}

ToolProcess::~ToolProcess() {
  if (pid_ > 0) {
    kill_group();
    wait_for_exit();
  }
}

void ToolProcess::cancel() noexcept {
  cancelled_ = true;
  kill_group();
}

void ToolProcess::kill_group() noexcept {
  if (pid_ > 0) kill(-pid_, SIGKILL);
}

int ToolProcess::wait_for_exit() noexcept {
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) {
      pid_ = -1;
      return 127;
    }
  }
  pid_ = -1;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

ToolRunEnd ToolProcess::run(const std::function<void(std::string_view)>& on_line,
                            std::chrono::steady_clock::time_point deadline) {
  ToolRunEnd end;
  std::string pending, error_text;
  char buffer[65536];
  while (output_.open() || errors_.open()) {
    if (cancelled_ || std::chrono::steady_clock::now() >= deadline) {
      end.timed_out = !cancelled_;
      kill_group();
      break;
    }
    pollfd polled[2] = {{output_.get(), POLLIN, 0}, {errors_.get(), POLLIN, 0}};
    if (poll(polled, 2, milliseconds_until(deadline)) < 0 && errno != EINTR) break;
    if (polled[0].revents != 0) {
      const ssize_t got = read(output_.get(), buffer, sizeof buffer);
      if (got <= 0) {
        output_.reset();
      } else {
        pending.append(buffer, static_cast<std::size_t>(got));
        std::size_t start = 0;
        for (std::size_t at; (at = pending.find('\n', start)) != std::string::npos; start = at + 1) {
          on_line(std::string_view(pending).substr(start, at - start));
        }
        pending.erase(0, start);
      }
    }
    if (polled[1].revents != 0) {
      const ssize_t got = read(errors_.get(), buffer, sizeof buffer);
      if (got <= 0) {
        errors_.reset();
      } else if (error_text.size() < max_error_text) {
        error_text.append(buffer, static_cast<std::size_t>(got));
      }
    }
  }
  end.cancelled = cancelled_;
  end.status = wait_for_exit();
  end.error_line = last_line_of(error_text);
  return end;
}

}  // namespace kq::tool
