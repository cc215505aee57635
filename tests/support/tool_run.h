// The kq035 tool run as a user runs it: its output to temporary files, its environment the
// test's own without MYSQL_PWD, with what a case adds or replaces, in a session of its own (no
// terminal).
#pragma once

#include <string>
#include <vector>

#include "host/support/child_process.h"

namespace kq::test {

struct ToolRun {
  int status = -1;  // the exit status, or 128 + N for signal N
  std::string out, err;
};

// A temporary file, removed with its owner.
struct TempFile {
  std::string path = "/tmp/kq035_tool_test_XXXXXX";
  TempFile();
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
};

std::string read_file(const std::string& path);

// The tool started at once; finish() waits for it. `stdout_path` replaces the captured stdout.
class ToolProcess {
 public:
  explicit ToolProcess(std::vector<std::string> arguments, const std::vector<std::string>& extra_environment = {},
                       const std::string& stdout_path = "");
  ~ToolProcess();
  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;

  ToolRun finish();
  // Sends the signal to the running tool.
  void signal(int number) const;

 private:
  const TempFile out_, err_;
  support::ChildProcess child_;
};

ToolRun run_tool(std::vector<std::string> arguments, const std::vector<std::string>& extra_environment = {});

// The arguments followed by the options that reach `database` on the tests' server as root.
std::vector<std::string> with_server(std::vector<std::string> arguments, const std::string& database);

// The tool's path in the build.
std::string tool_path();

}  // namespace kq::test
