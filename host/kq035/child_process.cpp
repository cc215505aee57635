/*
 * Runs another program, either waiting for its exit status or leaving it to run on by itself. In
 * both cases input comes from /dev/null, and output and errors are appended to one log file. No
 * shell is involved, so arguments need no quoting, but PATH is not searched either: argv must
 * begin with a path, such as one from find_program.
 */
#include "host/kq035/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "host/kq035/tool_error.h"

extern char** environ;

namespace kq::tool {
namespace {

// The pointers borrow the strings of argv, which must stay unchanged until the program has
// started. The null at the end marks where the list stops, as exec and spawn require.
std::vector<char*> argv_pointers(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  for (const std::string& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// posix_spawn file actions, destroyed with their owner.
class FileActions {
 public:
  explicit FileActions(const std::string& log_path) {
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions_, 1, log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // The actions run in the order added: 2 becomes a copy of 1 only after 1 is the log. The other
    // way round, errors would go to the caller's own output.
    posix_spawn_file_actions_adddup2(&actions_, 1, 2);
  }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  // A copy would destroy the same actions twice.
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  const posix_spawn_file_actions_t* get() const noexcept { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
};

// A signal that interrupts the wait only repeats it. An exit status passes through as it is, and a
// death by signal gives 128 plus its number: 9 becomes 137.
int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 127;
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

// In the forked child: becomes a session leader's child with its output in the log, then runs.
[[noreturn]] void exec_detached(const std::vector<std::string>& argv, const std::string& log_path) {
  // A new session cuts the tie to the caller's terminal. The second fork then leaves a process
  // that does not lead the session and so cannot gain a terminal again.
  setsid();
  if (fork() != 0) _exit(0);
  const int input = open("/dev/null", O_RDONLY);
  const int output = open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (input < 0 || output < 0) _exit(127);
  dup2(input, 0);
  dup2(output, 1);
  dup2(output, 2);
  close(input);
  close(output);
  std::vector<char*> pointers = argv_pointers(argv);
  execv(pointers[0], pointers.data());
  _exit(127);
}

}  // namespace

int run_program(const std::vector<std::string>& argv, const std::string& log_path) {
  const FileActions actions(log_path);
  std::vector<char*> pointers = argv_pointers(argv);
  pid_t pid = 0;
  if (posix_spawn(&pid, pointers[0], actions.get(), nullptr, pointers.data(), environ) != 0) return 127;
  return wait_for(pid);
}

void start_detached(const std::vector<std::string>& argv, const std::string& log_path) {
  const pid_t pid = fork();
  if (pid < 0) throw ToolError("cannot start " + argv.front() + ": fork failed");
  if (pid == 0) exec_detached(argv, log_path);
  // Collects the first child, which exits right after its own fork, so it does not stay behind as
  // a zombie; the program itself is not waited for.
  wait_for(pid);
}

std::string find_program(const std::string& name, const std::string& fallback) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path == nullptr ? "" : path);
  // Folders are tried in PATH order and the first match wins. An empty entry, as between the
  // colons of "/usr/bin::/bin", means the current folder. The fallback is returned without being
  // tested.
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::filesystem::path candidate = std::filesystem::path(folder.empty() ? "." : folder) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return fallback;
}

}  // namespace kq::tool
