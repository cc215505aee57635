// Starting a child process: what the child gets (its environment, /dev/null for input, its
// output and errors where they were sent, no other descriptor, no blocked or ignored SIGPIPE),
// how it ends (status, signal, failure to start), its group, and that its owner never leaves it
// running or unreaped.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>

#include "host/support/child_process.h"

namespace {

using kq::support::ChildGroup;
using kq::support::ChildProcess;
using kq::support::ChildSettings;
using kq::support::OutputFile;
using namespace std::chrono_literals;

ChildSettings shell(const std::string& script) {
  ChildSettings settings;
  settings.arguments = {"/bin/sh", "-c", script};
  settings.environment = {"PATH=/usr/bin:/bin"};
  return settings;
}

std::string read_all(const std::string& path) {
  std::ifstream file(path);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A temporary file, removed with its owner.
struct ScratchFile {
  std::string path = "/tmp/kq035_child_test_XXXXXX";
  ScratchFile() { close(mkstemp(path.data())); }
  ~ScratchFile() { unlink(path.c_str()); }
};

TEST(ChildProcessTest, TheChildGetsOnlyWhatItIsGiven) {
  // What a web server's thread has: SIGPIPE ignored, signals blocked, descriptors left open.
  const auto previous_pipe = signal(SIGPIPE, SIG_IGN);
  sigset_t blocked, previous_mask;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &blocked, &previous_mask);
  const int left_open = dup(STDOUT_FILENO);
  setenv("KQ_CHILD_NOT_GIVEN", "1", 1);
  int errors[2];
  ASSERT_EQ(pipe(errors), 0);

  ScratchFile output;
  ChildSettings settings = shell("echo \"A=$A NOT_GIVEN=${KQ_CHILD_NOT_GIVEN-unset}\"; cat; echo end of input; for fd in " +
                                 std::to_string(left_open) + " " + std::to_string(errors[0]) +
                                 "; do [ -e /proc/$$/fd/$fd ] && echo $fd is open; done;"
                                 "echo to errors >&2; exec grep -E '^Sig(Blk|Ign)' /proc/self/status");
  settings.environment.push_back("A=1");
  settings.output = OutputFile{output.path};
  settings.errors = errors[1];
  ChildProcess child(settings);
  close(errors[1]);
  const int status = child.wait();

  signal(SIGPIPE, previous_pipe);
  pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
  close(left_open);
  char text[64] = {};
  EXPECT_EQ(read(errors[0], text, sizeof text - 1), 10);
  close(errors[0]);
  EXPECT_STREQ(text, "to errors\n");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_all(output.path),
            "A=1 NOT_GIVEN=unset\nend of input\nSigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
}

TEST(ChildProcessTest, AnOutputFileIsEmptiedOrAddedTo) {
  ScratchFile file;
  std::ofstream(file.path) << "old\n";
  for (const auto& [append, expected] : {std::pair{false, "new\n"}, std::pair{true, "new\nnew\n"}}) {
    ChildSettings settings = shell("echo new");
    settings.output = OutputFile{file.path, append};
    EXPECT_EQ(ChildProcess(settings).wait(), 0);
    EXPECT_EQ(read_all(file.path), expected) << "append " << append;
  }
}

TEST(ChildProcessTest, StatusOrSignalOrTheReasonItCouldNotStart) {
  EXPECT_EQ(ChildProcess(shell("exit 3")).wait(), 3);
  EXPECT_EQ(ChildProcess(shell("kill -TERM $$")).wait(), 128 + SIGTERM);

  ChildSettings missing = shell("");
  missing.arguments = {"/nonexistent/program"};
  ChildSettings unwritable = shell("exit 0");
  unwritable.output = OutputFile{"/nonexistent/folder/log"};
  for (const ChildSettings& settings : {missing, unwritable}) {
    try {
      ChildProcess child(settings);
      ADD_FAILURE() << settings.arguments.front() << " started";
    } catch (const std::system_error& failure) {
      EXPECT_EQ(failure.code(), std::errc::no_such_file_or_directory);
      EXPECT_NE(std::string(failure.what()).find("cannot start " + settings.arguments.front()), std::string::npos);
    }
  }
}

TEST(ChildProcessTest, GroupsAndKill) {
  for (const ChildGroup group : {ChildGroup::ours, ChildGroup::own_group, ChildGroup::own_session}) {
    ChildSettings settings = shell("exec sleep 30");
    settings.group = group;
    ChildProcess child(settings);
    // The group is taken before exec, so it is there once the constructor has returned.
    EXPECT_EQ(getpgid(child.pid()) == child.pid(), group != ChildGroup::ours);
    EXPECT_EQ(getsid(child.pid()) == child.pid(), group == ChildGroup::own_session);
    EXPECT_FALSE(child.has_ended());
    child.kill();
    EXPECT_EQ(child.wait(), 128 + SIGKILL);
    EXPECT_EQ(child.pid(), -1);
  }
}

TEST(ChildProcessTest, ItsOwnerEndsAndReapsIt) {
  pid_t pid = -1;
  const auto start = std::chrono::steady_clock::now();
  {
    ChildProcess child(shell("exec sleep 30"));
    pid = child.pid();
    ChildProcess moved = std::move(child);
    EXPECT_EQ(child.pid(), -1);
    EXPECT_EQ(moved.pid(), pid);
  }
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1) << "not reaped";
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);

  ChildProcess quick(shell("exit 0"));
  while (!quick.has_ended()) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(quick.pid(), -1);
}

TEST(ChildProcessTest, ParentDeathSignalWhenItsThreadEnds) {
  ChildProcess child;
  std::thread([&child] {
    ChildSettings settings = shell("exec sleep 30");
    settings.parent_death_signal = SIGTERM;
    child = ChildProcess(settings);
  }).join();
  EXPECT_EQ(child.wait(), 128 + SIGTERM);
}

TEST(ChildProcessTest, DetachedProgramIsNotOurChild) {
  ScratchFile pid_file;
  ChildSettings settings = shell("echo $$ > " + pid_file.path + "; exec sleep 30");
  kq::support::start_detached(settings);
  std::string text;
  for (auto waited = 0ms; text.empty() && waited < 10s; waited += 10ms) {
    std::this_thread::sleep_for(10ms);
    text = read_all(pid_file.path);
  }
  ASSERT_FALSE(text.empty());
  const pid_t pid = std::stoi(text);
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  EXPECT_NE(getsid(pid), getsid(0));
  kill(pid, SIGKILL);
}

TEST(ChildProcessTest, InheritedEnvironmentDropsAndReplaces) {
  setenv("KQ_CHILD_KEPT", "1", 1);
  setenv("KQ_CHILD_REPLACED", "old", 1);
  setenv("KQ_CHILD_DROPPED", "secret", 1);
  const std::vector<std::string> variables =
      kq::support::inherited_environment({"KQ_CHILD_REPLACED=new", "KQ_CHILD_ADDED=2"}, {"KQ_CHILD_DROPPED"});
  const auto count = [&variables](const std::string& prefix) {
    return std::count_if(variables.begin(), variables.end(),
                         [&prefix](const std::string& variable) { return variable.rfind(prefix, 0) == 0; });
  };
  EXPECT_EQ(count("KQ_CHILD_KEPT=1"), 1);
  EXPECT_EQ(count("KQ_CHILD_REPLACED="), 1);
  EXPECT_EQ(count("KQ_CHILD_REPLACED=new"), 1);
  EXPECT_EQ(count("KQ_CHILD_ADDED=2"), 1);
  EXPECT_EQ(count("KQ_CHILD_DROPPED="), 0);
  EXPECT_EQ(count("PATH="), std::getenv("PATH") != nullptr ? 1 : 0);
}

}  // namespace
