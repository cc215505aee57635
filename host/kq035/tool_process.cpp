/*
 * Runs this same binary as a child and collects what it writes through two pipes. The constructor
 * starts the child; run() then serves both pipes from one poll loop, hands stdout on as it comes,
 * keeps stderr for its last line, and reaps the child at the end. cancel() may come from another
 * thread meanwhile and shares only the atomic flag and the child handle with run().
 */
#include "host/kq035/tool_process.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "host/kq035/tool_error.h"
#include "report/translation.h"

namespace kq::tool {
namespace {

constexpr std::size_t max_error_text = 64 * 1024;

// O_CLOEXEC is set as the pipe is made, so a program that another thread starts at that moment
// inherits no write end that would hold back end of file.
Pipe close_on_exec_pipe() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw ToolError(report::tr_format("cannot create a pipe: {reason}", fmt::arg("reason", report::system_error_text(errno))));
  return {FileDescriptor(ends[0]), FileDescriptor(ends[1])};
}

std::string last_line_of(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  const std::size_t start = text.rfind('\n');
  return start == std::string::npos ? text : text.substr(start + 1);
}

// A child writes a month's rows in bursts, one chunk of employees at a time: a pipe that
// holds a whole burst keeps it from waiting on our reading (where the system allows that size),
// and a read as large takes all that came while this thread waited for a core.
constexpr int output_pipe_bytes = 1 << 20;

// At least 0, since poll() takes a negative timeout as forever; at most 200, so that run() soon
// looks at cancelled_ again: 5000 ms left gives 200, 50 gives 50, -30 gives 0.
int milliseconds_until(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 200));
}

}  // namespace

ToolProcess::ToolProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
  Pipe output = close_on_exec_pipe(), errors = close_on_exec_pipe();
  fcntl(output.write_end.get(), F_SETPIPE_SZ, output_pipe_bytes);
  std::vector<std::string> argv{std::filesystem::read_symlink("/proc/self/exe").string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  try {
    child_ = support::ChildProcess({std::move(argv), support::inherited_environment(environment), output.write_end.get(),
                                    errors.write_end.get(), support::ChildGroup::own_group, 0});
  } catch (const std::system_error& failure) {
    throw ToolError(report::tr_format("cannot start a computation: {reason}", fmt::arg("reason", report::system_error_text(failure.code().value()))));
  }
  output_ = std::move(output.read_end);
  errors_ = std::move(errors.read_end);
}

void ToolProcess::cancel() noexcept {
  // Set before the kill, so that a run() woken by the closing pipes already sees the cancel.
  cancelled_ = true;
  child_.kill();
}

ToolRunEnd ToolProcess::run(const std::function<void(std::string_view)>& on_output,
                            std::chrono::steady_clock::time_point deadline) {
  ToolRunEnd end;
  std::string error_text;
  std::vector<char> buffer(output_pipe_bytes);
  while (output_.open() || errors_.open()) {
    if (cancelled_ || std::chrono::steady_clock::now() >= deadline) {
      end.timed_out = !cancelled_;
      child_.kill();
      break;
    }
    pollfd polled[2] = {{output_.get(), POLLIN, 0}, {errors_.get(), POLLIN, 0}};
    if (poll(polled, 2, milliseconds_until(deadline)) < 0 && errno != EINTR) break;
    // Any event leads to read(), as a closed pipe without data reports POLLHUP and no POLLIN.
    if (polled[0].revents != 0) {
      const ssize_t got = read(output_.get(), buffer.data(), buffer.size());
      if (got <= 0) {
        output_.reset();
      } else {
        // The view points into buffer, which the next read overwrites, and it may end in the
        // middle of a line.
        on_output(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
      }
    }
    if (polled[1].revents != 0) {
      // Read even once error_text is full: left unread, a full pipe would block the child.
      const ssize_t got = read(errors_.get(), buffer.data(), max_error_text);
      if (got <= 0) {
        errors_.reset();
      } else if (error_text.size() < max_error_text) {
        error_text.append(buffer.data(), static_cast<std::size_t>(got));
      }
    }
  }
  end.cancelled = cancelled_;
  // Waiting comes after the draining: a child stuck on a full pipe would never exit.
  end.status = child_.wait();
  end.error_line = last_line_of(error_text);
  return end;
}

}  // namespace kq::tool
