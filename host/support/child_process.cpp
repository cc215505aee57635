#include "host/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "host/support/file_descriptor.h"

extern char** environ;

namespace kq::support {
namespace {

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Where one of the child's streams comes from, ready before the fork: between fork and exec the
// child may only make async-signal-safe calls (no allocation), since other threads of ours may
// have held the allocator's locks at the fork.
struct StreamSource {
  int descriptor = -1;         // used as it is, or
  const char* path = nullptr;  // opened with `flags`
  int flags = 0;
};

StreamSource source_of(const ChildOutput& output) {
  if (const int* descriptor = std::get_if<int>(&output)) return {*descriptor, nullptr, 0};
  const OutputFile& file = std::get<OutputFile>(output);
  return {-1, file.path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (file.append ? O_APPEND : O_TRUNC)};
}

// The child's side, everything of it allocated before the fork.
struct ChildPlan {
  std::vector<std::string> arguments, environment;
  std::vector<char*> argument_pointers, environment_pointers;
  StreamSource input{-1, "/dev/null", O_RDONLY | O_CLOEXEC}, output, errors;
  ChildGroup group;
  int parent_death_signal;
  bool detached;

  ChildPlan(const ChildSettings& settings, bool detached_child)
      : arguments(settings.arguments),
        environment(settings.environment),
        argument_pointers(pointers_to(arguments)),
        environment_pointers(pointers_to(environment)),
        output(source_of(settings.output)),
        errors(source_of(settings.errors)),
        group(detached_child ? ChildGroup::own_session : settings.group),
        parent_death_signal(settings.parent_death_signal),
        detached(detached_child) {}
  ChildPlan(const ChildPlan&) = delete;
  ChildPlan& operator=(const ChildPlan&) = delete;
};

// In the child: reports errno to the parent on the report pipe, and ends.
[[noreturn]] void give_up(int report) noexcept {
  const int error = errno;
  [[maybe_unused]] const ssize_t ignored = write(report, &error, sizeof error);
  _exit(127);
}

// In the child: the stream on descriptor `target` (0, 1 or 2), which then stays open across exec.
bool place_stream(const StreamSource& source, int target) noexcept {
  const int descriptor = source.path != nullptr ? open(source.path, source.flags, 0600) : source.descriptor;
  if (descriptor < 0) return false;
  if (descriptor == target) return fcntl(target, F_SETFD, 0) == 0;
  return dup2(descriptor, target) == target;
}

bool take_group(ChildGroup group) noexcept {
  switch (group) {
    case ChildGroup::ours: return true;
    case ChildGroup::own_group: return setpgid(0, 0) == 0;
    case ChildGroup::own_session: return setsid() >= 0;
  }
  return false;
}

// In the forked child: becomes the program, or reports why not on `report` (close-on-exec).
[[noreturn]] void become_program(const ChildPlan& plan, int report) noexcept {
  if (!take_group(plan.group)) give_up(report);
  if (plan.parent_death_signal != 0 && prctl(PR_SET_PDEATHSIG, plan.parent_death_signal) != 0) give_up(report);
  if (plan.detached) {
    const pid_t grandchild = fork();
    if (grandchild < 0) give_up(report);
    if (grandchild > 0) _exit(0);
  }
  if (!place_stream(plan.input, STDIN_FILENO) || !place_stream(plan.output, STDOUT_FILENO) ||
      !place_stream(plan.errors, STDERR_FILENO)) {
    give_up(report);
  }
  if (report > STDERR_FILENO + 1) close_range(STDERR_FILENO + 1, static_cast<unsigned>(report) - 1, 0);
  close_range(static_cast<unsigned>(report) + 1, ~0U, 0);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  ::signal(SIGPIPE, SIG_DFL);
  execve(plan.argument_pointers[0], plan.argument_pointers.data(), plan.environment_pointers.data());
  give_up(report);
}

int wait_status(pid_t pid) noexcept {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 127;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::system_error start_error(int error, const ChildSettings& settings) {
  const std::string program = settings.arguments.empty() ? std::string("a program") : settings.arguments.front();
  return std::system_error(error, std::generic_category(), "cannot start " + program);
}

// Forks the child that becomes the program (in a detached start, the child that starts it and
// ends), and answers its pid once the program runs; throws when it could not be started.
pid_t start(const ChildSettings& settings, bool detached) {
  if (settings.arguments.empty()) throw start_error(EINVAL, settings);
  const ChildPlan plan(settings, detached);
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw start_error(errno, settings);
  const FileDescriptor report_read(ends[0]);
  FileDescriptor report_write(ends[1]);
  const pid_t pid = fork();
  if (pid < 0) throw start_error(errno, settings);
  if (pid == 0) become_program(plan, report_write.get());
  report_write.reset();
  int error = 0;
  ssize_t got = 0;
  while ((got = read(report_read.get(), &error, sizeof error)) < 0 && errno == EINTR) {
  }
  // The pipe closes without a word when exec has succeeded.
  if (got == static_cast<ssize_t>(sizeof error) || detached) wait_status(pid);
  if (got == static_cast<ssize_t>(sizeof error)) throw start_error(error, settings);
  return pid;
}

std::string name_of(const std::string& variable) { return variable.substr(0, variable.find('=')); }

}  // namespace

ChildProcess::ChildProcess(const ChildSettings& settings)
    : pid_(start(settings, false)), leads_group_(settings.group != ChildGroup::ours) {}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    kill();
    wait();
  }
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_.exchange(-1)), leads_group_(other.leads_group_) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    if (pid_ > 0) {
      kill();
      wait();
    }
    pid_ = other.pid_.exchange(-1);
    leads_group_ = other.leads_group_;
  }
  return *this;
}

void ChildProcess::signal(int number) const noexcept {
  if (const pid_t pid = pid_; pid > 0) ::kill(pid, number);
}

void ChildProcess::kill() const noexcept {
  if (const pid_t pid = pid_; pid > 0) ::kill(leads_group_ ? -pid : pid, SIGKILL);
}

int ChildProcess::wait() noexcept {
  const pid_t pid = pid_;
  if (pid <= 0) return 127;
  const int status = wait_status(pid);
  pid_ = -1;
  return status;
}

bool ChildProcess::has_ended() noexcept {
  const pid_t pid = pid_;
  if (pid <= 0) return true;
  int status = 0;
  const pid_t reaped = waitpid(pid, &status, WNOHANG);
  if (reaped == 0 || (reaped < 0 && errno == EINTR)) return false;
  pid_ = -1;
  return true;
}

void start_detached(const ChildSettings& settings) { start(settings, true); }

std::vector<std::string> inherited_environment(const std::vector<std::string>& changes,
                                               const std::vector<std::string>& dropped) {
  const auto named_in = [](const std::vector<std::string>& list, const std::string& name) {
    return std::any_of(list.begin(), list.end(), [&name](const std::string& entry) { return name_of(entry) == name; });
  };
  std::vector<std::string> variables;
  for (char** at = environ; *at != nullptr; ++at) {
    const std::string variable = *at;
    const std::string name = name_of(variable);
    if (!named_in(dropped, name) && !named_in(changes, name)) variables.push_back(variable);
  }
  variables.insert(variables.end(), changes.begin(), changes.end());
  return variables;
}

}  // namespace kq::support
