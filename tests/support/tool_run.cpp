#include "tests/support/tool_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "tests/support/test_database.h"

extern char** environ;

namespace kq::test {
namespace {

// The environment without MYSQL_PWD, plus `extra`.
std::vector<std::string> environment(const std::vector<std::string>& extra) {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (std::string_view(*variable).substr(0, 10) != "MYSQL_PWD=") variables.emplace_back(*variable);
  }
  variables.insert(variables.end(), extra.begin(), extra.end());
  return variables;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

}  // namespace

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
  std::vector<std::string> variables = environment(extra_environment);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, stdout_path.empty() ? out_.path.c_str() : stdout_path.c_str(),
                                   O_WRONLY | O_TRUNC, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err_.path.c_str(), O_WRONLY | O_TRUNC, 0);
  // In a session of its own the tool has no terminal: a password prompt fails at once.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  if (posix_spawn(&pid_, KQ_TOOL_PATH, &actions, &attributes, pointers(arguments).data(),
                  pointers(variables).data()) != 0) {
    pid_ = -1;
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
}

ToolRun ToolProcess::finish() {
  ToolRun run;
  if (pid_ < 0) return run;
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = read_file(out_.path);
  run.err = read_file(err_.path);
  return run;
}

void ToolProcess::signal(int number) const {
  if (pid_ > 0) kill(pid_, number);
}

ToolProcess::~ToolProcess() {
  if (pid_ > 0) waitpid(pid_, nullptr, 0);
}

ToolRun run_tool(std::vector<std::string> arguments, const std::vector<std::string>& extra_environment) {
  return ToolProcess(std::move(arguments), extra_environment).finish();
}

}  // namespace kq::test
