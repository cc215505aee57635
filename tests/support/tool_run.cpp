#include "tests/support/tool_run.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "tests/support/test_database.h"

namespace kq::test {

TempFile::TempFile() { close(mkstemp(path.data())); }
TempFile::~TempFile() { unlink(path.c_str()); }

std::string read_file(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string tool_path() { return KQ_TOOL_PATH; }

std::vector<std::string> with_server(std::vector<std::string> arguments, const std::string& database) {
  for (const std::string& option : {std::string("--socket"), test_socket(), std::string("--user"), std::string("root"),
                                    std::string("--database"), database}) {
    arguments.push_back(option);
  }
  return arguments;
}

ToolProcess::ToolProcess(std::vector<std::string> arguments, const std::vector<std::string>& extra_environment,
                         const std::string& stdout_path) {
  arguments.insert(arguments.begin(), KQ_TOOL_PATH);
  const support::OutputFile output{stdout_path.empty() ? out_.path : stdout_path};
  // In a session of its own the tool has no terminal: a password prompt fails at once. The caller's
  // language is not inherited, so the tool speaks English unless a test names a locale itself.
  child_ = support::ChildProcess({std::move(arguments),
                                  support::inherited_environment(
                                      extra_environment, {"MYSQL_PWD", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}),
                                  output, support::OutputFile{err_.path}, support::ChildGroup::own_session, 0});
}

ToolRun ToolProcess::finish() {
  ToolRun run;
  if (child_.pid() < 0) return run;
  run.status = child_.wait();
  run.out = read_file(out_.path);
  run.err = read_file(err_.path);
  return run;
}

void ToolProcess::signal(int number) const { child_.signal(number); }

ToolProcess::~ToolProcess() {
  // A tool still running is left to end by itself, as finish() would wait for it.
  child_.wait();
}

ToolRun run_tool(std::vector<std::string> arguments, const std::vector<std::string>& extra_environment) {
  return ToolProcess(std::move(arguments), extra_environment).finish();
}

}  // namespace kq::test
