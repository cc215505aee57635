// A program run as a child process that gets nothing of ours but what it is given: its whole
// environment, input from /dev/null, output and errors where the caller sends them, no other
// descriptor, no blocked signal and SIGPIPE at its default. Killed and reaped with its owner
// unless it has been waited for.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace kq::support {

// A file that the child opens for its output or errors, created (0600) when missing.
struct OutputFile {
  std::filesystem::path path;
  bool append = false;  // written after what it holds; otherwise emptied first
};

// Where the child's stdout or stderr goes: onto a descriptor of ours (a pipe's writing end), or
// into a file.
using ChildOutput = std::variant<int, OutputFile>;

enum class ChildGroup {
  ours,         // our process group
  own_group,    // a process group of its own, which kill() ends as a whole
  own_session,  // a session of its own, without a terminal; kill() ends its group
};

struct ChildSettings {
  std::vector<std::string> arguments;    // the program's path first
  std::vector<std::string> environment;  // NAME=value: all the child sees
  ChildOutput output = OutputFile{"/dev/null"};
  ChildOutput errors = OutputFile{"/dev/null"};
  ChildGroup group = ChildGroup::ours;
  // Sent to the child when the thread that started it ends (and so when this process ends); 0: none.
  int parent_death_signal = 0;
};

class ChildProcess {
 public:
  ChildProcess() = default;
  // Starts the program; throws std::system_error with the cause when it cannot be started.
  explicit ChildProcess(const ChildSettings& settings);
  ~ChildProcess();
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;

  // -1 once it has been reaped.
  pid_t pid() const noexcept { return pid_; }
  void signal(int number) const noexcept;
  // SIGKILL to its process group when it leads one, else to the process; safe from another thread.
  void kill() const noexcept;
  // Waits for its end: the exit status, or 128 + N for signal N (127 when there is none to wait for).
  int wait() noexcept;
  // True when it has ended (it is reaped then).
  bool has_ended() noexcept;

 private:
  std::atomic<pid_t> pid_{-1};
  bool leads_group_ = false;
};

// Starts the program in a session of its own that outlives this process: it is not our child
// and nobody waits for it. Throws std::system_error when it cannot be started.
void start_detached(const ChildSettings& settings);

// This process's environment without the variables named in `dropped`, with `changes`
// (NAME=value) added or replacing those of the same name.
std::vector<std::string> inherited_environment(const std::vector<std::string>& changes,
                                               const std::vector<std::string>& dropped = {});

}  // namespace kq::support
