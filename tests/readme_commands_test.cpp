// Every command line of the READMEs' shell blocks (README.md and the Chinese README.zh-CN.md, in
// the locale of its readers) can be pasted as it stands: the tool's
// lines (./run.sh kq035 …) run against a demo database on the tests' server and exit 0; the
// build's own lines parse in bash, and the repository files they name exist.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/test_database.h"
#include "tests/support/tool_run.h"

namespace {

namespace fs = std::filesystem;

// The command lines of a README's ```sh blocks, a line ending in a backslash joined to the next.
std::vector<std::string> readme_command_lines(const std::string& readme_name) {
  std::istringstream readme(kq::test::read_file(KQ_SOURCE_DIR "/" + readme_name));
  std::vector<std::string> lines;
  bool in_block = false, continued = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.rfind("```", 0) == 0) {
      in_block = !in_block && line == "```sh";
      continue;
    }
    if (!in_block || line.find_first_not_of(' ') == std::string::npos) continue;
    if (continued) {
      lines.back() += "\n" + line;
    } else {
      lines.push_back(line);
    }
    continued = line.back() == '\\';
  }
  return lines;
}

struct ShellRun {
  int status = -1;
  std::string out, err;
};

// bash runs the script text in `folder`, its output to files there.
ShellRun run_bash(const std::vector<std::string>& bash_options, const std::string& script, const fs::path& folder,
                  const std::vector<std::string>& environment) {
  std::ofstream(folder / "line.sh") << "set -o pipefail\n" << script << "\n";
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    for (const std::string& variable : environment) putenv(const_cast<char*>(variable.c_str()));
    std::vector<std::string> words{"bash"};
    words.insert(words.end(), bash_options.begin(), bash_options.end());
    words.push_back("line.sh");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    if (freopen("out.txt", "w", stdout) == nullptr || freopen("err.txt", "w", stderr) == nullptr) _exit(126);
    execv("/bin/bash", argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
          kq::test::read_file(folder / "out.txt"), kq::test::read_file(folder / "err.txt")};
}

// Whether the line runs the tool: ./run.sh, perhaps after variables set for it (LANG=C ./run.sh …).
bool runs_the_tool(const std::string& line) {
  std::istringstream words(line);
  std::string word;
  while (words >> word && word.find('=') != std::string::npos && word.front() != '-') {
  }
  return word == "./run.sh";
}

// The words of a line that name files of the repository: relative paths outside the build
// folders, without shell expansions.
std::vector<std::string> repository_paths(const std::string& line) {
  std::istringstream words(line.substr(0, line.find(" #")));
  std::vector<std::string> paths;
  for (std::string word; words >> word;) {
    word = word.substr(word.find('=') + 1);
    if (word.rfind("./", 0) == 0) word = word.substr(2);
    const bool relative_path = word.find('/') != std::string::npos && word.find_first_of("$\"'`()*") == std::string::npos &&
                               word.front() != '/' && word.front() != '-' && word.front() != '~';
    if (relative_path && word.rfind("build", 0) != 0) paths.push_back(word);
  }
  return paths;
}

// The server runs until it is stopped: the script starts it, waits for the address it prints,
// prints that and stops it.
std::string serving_for_a_moment(const std::string& line) {
  return "(\n" + line + "\n) > serve.out &\nserver=$!\n"
         "for _ in $(seq 300); do grep -q '^http' serve.out && break; sleep 0.1; done\n"
         "kill $server; wait $server\nhead -1 serve.out\n";
}

// A folder with a run.sh that runs the built tool on the test's database, as ./run.sh would.
class ReadmeCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(mkdtemp(folder_name.data()), nullptr);
    folder = folder_name;
    // kq035 serve listens on a free port here, so that it never meets another server's.
    std::ofstream(folder / "run.sh") << "#!/bin/sh\n[ \"$1\" = kq035 ] && shift\n"
                                     << "[ \"$1\" = serve ] && set -- \"$@\" --listen 127.0.0.1:0\nexec " << kq::test::tool_path()
                                     << " \"$@\" --socket " << kq::test::test_socket() << " --user root --database "
                                     << demo_database << "\n";
    fs::permissions(folder / "run.sh", fs::perms::owner_all);
    fs::create_directory(folder / "xdg");
  }

  void TearDown() override {
    database.exec("DROP DATABASE IF EXISTS " + demo_database);
    fs::remove_all(folder);
  }

  const kq::test::TestDatabase database;
  const std::string demo_database = database.name() + "_readme";
  std::string folder_name = "/tmp/kq035_readme_XXXXXX";
  fs::path folder;

  // Runs each command line of the README in the locale given; returns what the tool's lines printed.
  std::string run_every_command_line(const std::string& readme_name, const std::vector<std::string>& locale) {
    const std::vector<std::string> lines = readme_command_lines(readme_name);
    EXPECT_GT(lines.size(), 10u);
    std::vector<std::string> environment{"XDG_DATA_HOME=" + (folder / "xdg").string(), "LANGUAGE=", "LC_ALL=",
                                         "LC_MESSAGES="};
    environment.insert(environment.end(), locale.begin(), locale.end());
    const ShellRun demo = run_bash({}, "./run.sh kq035 demo", folder, environment);
    EXPECT_EQ(demo.status, 0) << demo.err;
    std::string printed;
    for (const std::string& line : lines) {
      SCOPED_TRACE(line);
      if (line.find("kq035 serve") != std::string::npos) {
        const ShellRun run = run_bash({}, serving_for_a_moment(line), folder, environment);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.rfind("http://127.0.0.1:", 0), 0u) << run.out;
        continue;
      }
      if (runs_the_tool(line)) {
        const ShellRun run = run_bash({}, line, folder, environment);
        EXPECT_EQ(run.status, 0) << run.err;
        printed += run.out;
        continue;
      }
      const ShellRun parsed = run_bash({"-n"}, line, folder, environment);
      EXPECT_EQ(parsed.status, 0) << parsed.err;
      for (const std::string& path : repository_paths(line)) {
        EXPECT_TRUE(fs::exists(fs::path(KQ_SOURCE_DIR) / path)) << path;
      }
    }
    return printed;
  }
};

TEST_F(ReadmeCommandsTest, EveryCommandLineRunsOrParses) { run_every_command_line("README.md", {"LANG=C"}); }

// The Chinese README's lines run for its readers, in a Chinese locale.
TEST_F(ReadmeCommandsTest, EveryCommandLineOfTheChineseReadmeRunsInChinese) {
  const std::string printed = run_every_command_line("README.zh-CN.md", {"LOCPATH=" KQ_TEST_LOCALES, "LANG=zh_CN.UTF-8"});
  EXPECT_NE(printed.find("员工"), std::string::npos) << printed;
}

}  // namespace
