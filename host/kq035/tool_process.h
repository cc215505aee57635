// Another run of this tool in a child process, for the web server: the child scores in its own
// worker processes, so the server's threads never fork. The child runs in its own process group,
// which is killed at the deadline, on cancel, or when its owner goes.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/kq035/file_descriptor.h"
#include "host/support/child_process.h"

namespace kq::tool {

struct ToolRunEnd {
  int status = 0;           // exit status; 128 + N for signal N
  bool timed_out = false;   // killed at the deadline
  bool cancelled = false;   // killed by cancel()
  std::string error_line;   // the last line the child wrote on stderr
};

class ToolProcess {
 public:
  // Starts this tool's own binary with the arguments; `environment` adds or replaces variables.
  ToolProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment);
  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;

  // Hands the child's output to `on_output`, in pieces as they come, until the child ends or
  // the deadline passes, and answers how it ended.
  ToolRunEnd run(const std::function<void(std::string_view bytes)>& on_output,
                 std::chrono::steady_clock::time_point deadline);

  // Ends the child from another thread; run() then answers with `cancelled`.
  void cancel() noexcept;

 private:
  FileDescriptor output_, errors_;
  std::atomic<bool> cancelled_{false};
  support::ChildProcess child_;  // killed with its group and reaped first when this object goes
};

}  // namespace kq::tool
