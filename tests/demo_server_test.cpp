// The tool's own demo server, in a fresh data folder: three first uses at once all succeed alike
// (MYSQL_PWD in their environment changes nothing), only the owner gets in, the server can
// neither write nor read files outside its private folder and holds no secret in its
// environment, a folder open to others is refused, and `db stop` signals only our server.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <mysql.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/tool_run.h"

namespace {

namespace fs = std::filesystem;
using kq::test::read_file;
using kq::test::run_tool;
using kq::test::ToolProcess;
using kq::test::ToolRun;

constexpr char other_user[] = "kq035other";

class DemoServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char folder[] = "/tmp/kq035-demo.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    chmod(folder, 0755);  // as a home folder: only the server's own folder keeps others out
    data_home = new std::string(folder);
  }
  static void TearDownTestSuite() {
    run_tool({"db", "stop"}, environment());
    std::error_code ignored;
    fs::remove_all(*data_home, ignored);
    delete data_home;
  }

  static std::vector<std::string> environment() { return {"XDG_DATA_HOME=" + *data_home, "MYSQL_PWD=not-the-password"}; }
  static fs::path folder() { return fs::path(*data_home) / "kq035"; }
  static std::string socket() { return (folder() / "mysqld.sock").string(); }
  static std::string pid_text() { return read_file((folder() / "mysqld.pid").string()); }

  // The first month report, three times at once on the fresh folder.
  static void first_use_three_times_at_once() {
    static bool done = false;
    if (done) return;
    done = true;
    const std::vector<std::string> month{"month", "--month", "2007-01", "--format", "csv"};
    std::vector<std::unique_ptr<ToolProcess>> processes;
    for (int i = 0; i < 3; ++i) processes.push_back(std::make_unique<ToolProcess>(month, environment()));
    for (auto& process : processes) runs.push_back(process->finish());
  }

  void SetUp() override { first_use_three_times_at_once(); }

  static std::string* data_home;
  static std::vector<ToolRun> runs;
};

std::string* DemoServerTest::data_home = nullptr;
std::vector<ToolRun> DemoServerTest::runs;

// The account of the test's own OS user on the demo server.
std::string owner() { return getpwuid(geteuid())->pw_name; }

// A connection over the demo server's socket, or its error.
struct Login {
  MYSQL* connection = mysql_init(nullptr);
  unsigned error = 0;
  Login(const std::string& socket, const char* user) {
    if (mysql_real_connect(connection, nullptr, user, "", nullptr, 0, socket.c_str(), 0) == nullptr) {
      error = mysql_errno(connection);
    }
  }
  ~Login() { mysql_close(connection); }
  std::string value(const std::string& statement) const {
    if (mysql_query(connection, statement.c_str()) != 0) return "refused " + std::to_string(mysql_errno(connection));
    const std::unique_ptr<MYSQL_RES, void (*)(MYSQL_RES*)> result(mysql_store_result(connection), mysql_free_result);
    MYSQL_ROW row = result ? mysql_fetch_row(result.get()) : nullptr;
    return row == nullptr ? "<none>" : row[0] == nullptr ? "NULL" : row[0];
  }
};

enum class LoginOutcome { admitted, refused, socket_out_of_reach, other };

// A login as `user` from a child that runs as the OS user `os_user`.
LoginOutcome login_as(const char* os_user, const std::string& socket, const char* user) {
  const pid_t child = fork();
  if (child == 0) {
    const passwd* entry = getpwnam(os_user);
    if (entry == nullptr || setgroups(0, nullptr) != 0 || setgid(entry->pw_gid) != 0 || setuid(entry->pw_uid) != 0) {
      _exit(static_cast<int>(LoginOutcome::other));
    }
    const Login login(socket, user);
    const LoginOutcome outcome = login.error == 0                       ? LoginOutcome::admitted
                                 : login.error == 1045 || login.error == 1698 ? LoginOutcome::refused
                                 : login.error == 2002                  ? LoginOutcome::socket_out_of_reach
                                                                        : LoginOutcome::other;
    _exit(static_cast<int>(outcome));
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? static_cast<LoginOutcome>(WEXITSTATUS(status)) : LoginOutcome::other;
}

TEST_F(DemoServerTest, ThreeFirstUsesAtOnceAllSucceedAlike) {
  ASSERT_EQ(runs.size(), 3u);
  for (const ToolRun& run : runs) {
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, runs.front().out) << run.err;
  }
  EXPECT_NE(runs.front().out.find("E0048,"), std::string::npos) << runs.front().out;
}

TEST_F(DemoServerTest, OnlyTheOwnerGetsIn) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make another OS user";
  struct stat status {};
  ASSERT_EQ(stat(folder().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  ASSERT_EQ(std::system((std::string("useradd --no-create-home --shell /usr/sbin/nologin ") + other_user).c_str()), 0);
  EXPECT_EQ(login_as(other_user, socket(), "root"), LoginOutcome::socket_out_of_reach);
  chmod(folder().c_str(), 0711);  // the socket reachable: the server itself must refuse
  EXPECT_EQ(login_as(other_user, socket(), "root"), LoginOutcome::refused);
  EXPECT_EQ(login_as(other_user, socket(), other_user), LoginOutcome::refused);
  chmod(folder().c_str(), 0700);
  std::system((std::string("userdel ") + other_user).c_str());
  EXPECT_EQ(Login(socket(), owner().c_str()).error, 0u);
}

TEST_F(DemoServerTest, NoFilesOutsideItsFolderAndNoSecretsInItsEnvironment) {
  const Login owner_login(socket(), owner().c_str());
  ASSERT_EQ(owner_login.error, 0u);
  const std::string outside = *data_home + "/outside.txt";
  EXPECT_EQ(owner_login.value("SELECT 1 INTO OUTFILE '" + outside + "'"), "refused 1290");
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_EQ(owner_login.value("SELECT LOAD_FILE('/etc/passwd')"), "NULL");
  EXPECT_EQ(owner_login.value("SELECT @@local_infile"), "0");
  const std::string environment = read_file("/proc/" + std::to_string(std::stol(pid_text())) + "/environ");
  EXPECT_EQ(environment.find("MYSQL_PWD"), std::string::npos);
  EXPECT_EQ(environment.find("XDG_DATA_HOME"), std::string::npos);
}

TEST_F(DemoServerTest, AFolderOpenToOthersIsRefused) {
  chmod(folder().c_str(), 0755);
  const ToolRun run = run_tool({"score", "E0001", "--month", "2007-01"}, environment());
  chmod(folder().c_str(), 0700);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("is open to others (mode 0755); refusing to use it"), std::string::npos) << run.err;
}

// A pid file that names another process stops nothing; with the right one, db stop stops ours.
TEST_F(DemoServerTest, StopSignalsOnlyOurServer) {
  const std::string ours = pid_text();
  const pid_t bystander = fork();
  if (bystander == 0) {
    execl("/bin/sleep", "sleep", "30", nullptr);
    _exit(127);
  }
  std::ofstream(folder() / "mysqld.pid") << bystander << "\n";
  const ToolRun foreign = run_tool({"db", "stop"}, environment());
  std::ofstream(folder() / "mysqld.pid") << ours;
  EXPECT_EQ(foreign.status, 1);
  EXPECT_NE(foreign.err.find("names no server of this folder: nothing was stopped"), std::string::npos) << foreign.err;
  EXPECT_EQ(waitpid(bystander, nullptr, WNOHANG), 0) << "the bystander must be alive";
  kill(bystander, SIGKILL);
  waitpid(bystander, nullptr, 0);
  EXPECT_EQ(run_tool({"db", "status"}, environment()).status, 0);
  const ToolRun stop = run_tool({"db", "stop"}, environment());
  EXPECT_EQ(stop.status, 0) << stop.err;
  EXPECT_EQ(stop.out, "the demo server has stopped\n");
  EXPECT_EQ(run_tool({"db", "status"}, environment()).status, 3);
  const ToolRun again = run_tool({"score", "E0001", "--month", "2007-01"}, environment());
  EXPECT_EQ(again.out, "98\n") << again.err;
}

}  // namespace
