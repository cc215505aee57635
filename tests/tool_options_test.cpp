// The tool's command line: mistakes give one line on stderr and status 1 before anything is
// read, limits hold, output that cannot be written fails, and the password prompt leaves the
// terminal as it found it.
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "data/text_encoding.h"
#include "host/demo/demo_data.h"
#include "tests/support/test_database.h"
#include "tests/support/tool_run.h"

namespace {

using kq::test::run_tool;
using kq::test::ToolRun;

// The newline count rejects a second line of output, and the search at position 0 requires the
// prefix at the very start. The checks are EXPECTs, so one run reports every mismatch and a
// caller's loop goes on to its next case.
void expect_one_line_error(const ToolRun& run, const std::string& part) {
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(run.err.rfind("kq035: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
}

TEST(ToolOptionsTest, MistakesGiveOneLineBeforeAnyConnection) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::string nowhere = "/nonexistent/kq035.sock";
  // The cases pin limits from just outside. The year 0000 fails the range check, while 0099 passes
  // it and is refused only because the module starts at 100. Both ends of a period count: five
  // years from 2007-01-01 end on 2011-12-31, so 2012-01-01 is one day too long.
  const std::vector<Case> cases{
      {{"month", "--jobs", "0", "--month", "2007-01"}, "--jobs must be at least 1"},
      {{"month", "--jobs", "-3", "--month", "2007-01"}, "--jobs must be at least 1"},
      {{"score", "E0001", "--month", "2007-13"}, "not a month (YYYY-MM, the month 01 to 12): 2007-13"},
      {{"score", "E0001", "--month", "2007-00"}, "the month 01 to 12"},
      {{"score", "E0001", "--month", "0000-01"}, "the year 0001 to 9999"},
      {{"score", "E0001", "--month", "2007-1"}, "not a month (YYYY-MM): 2007-1"},
      {{"score", "E0001", "--month", "2007-01x"}, "not a month (YYYY-MM)"},
      {{"score", "E0001", "--month", "+207-01"}, "not a month (YYYY-MM)"},
      {{"score", "E0001", "--month", "0099-12"}, "the module's dates start in the year 100"},
      {{"score", "E0001", "--from", "2007-01-01", "--to", "2012-01-01"},
       "the period 2007-01-01 to 2012-01-01 is longer than 5 years (--max-years raises the limit)"},
      {{"month", "--from", "2007-01-01", "--to", "2009-01-01", "--max-years", "2"}, "longer than 2 years"},
      {{"score", "", "--month", "2007-01"}, "the employee id is empty"},
      {{"explain", "", "--month", "2007-01"}, "the employee id is empty"},
      {{"exempt", ""}, "the employee id is empty"},
      {{"exempt", "E0001", "--defaults-file", "/dev/zero"}, "--defaults-file /dev/zero: not a regular file"},
      {{"exempt", "E0001", "--defaults-file", "/tmp"}, "--defaults-file /tmp: not a regular file"},
      {{"exempt", "E0001", "--defaults-file", "/nonexistent/my.cnf"}, "/nonexistent/my.cnf: No such file or directory"},
      {{"exempt", "E0001", "--database", "kq_no_such_database"},
       "no server answers at the client library's default local server (--database without --socket, --host or "
       "--defaults-file leaves the demo server for the default socket): is it running?"},
      {{"exempt", "E0001", "--socket", nowhere}, "no server answers at socket " + nowhere + ": is it running?"},
      {{"score", "E0001", "--month", "2007-01", "--format", "json"}, "(kq035 --help lists the options)"},
      {{"mnth", "--month", "2007-01"}, "no command mnth (kq035 --help lists the commands)"},
  };
  for (const Case& c : cases) {
    // The assertions sit in the shared helper, so without this trace a failure would not tell
    // which case it came from.
    SCOPED_TRACE(c.arguments.front() + " " + c.message);
    expect_one_line_error(run_tool(c.arguments), c.message);
  }
}

// A password typed after -p by habit is never shown, whatever the mistake it causes.
TEST(ToolOptionsTest, WordAfterPasswordFlagIsNeverShown) {
  const std::string secret = "hunter2-correct-staple";
  const std::string nowhere = "/nonexistent/kq035.sock";
  // The flag takes no value, so the word is read as an ordinary argument: in the place of the
  // command, then of the employee id, then as one word too many. Should parsing accept a line, the
  // missing socket still ends the run.
  const std::vector<std::vector<std::string>> command_lines{
      {"-p", secret, "score", "E0001", "--month", "2007-01", "--socket", nowhere},
      {"score", "--month", "2007-01", "-p", secret, "--socket", nowhere},
      {"score", "E0001", "--month", "2007-01", "--password", secret, "--socket", nowhere},
  };
  for (const auto& arguments : command_lines) {
    const ToolRun run = run_tool(arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out.find(secret), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find(secret), std::string::npos) << run.err;
  }
}

// Opening /dev/full succeeds and every write to it fails with "no space left", so the failure
// appears only once the tool has output to write. Two command lines need no server, and two first
// have to compute a result.
TEST(ToolOptionsTest, OutputThatCannotBeWrittenFails) {
  const kq::test::TestDatabase database;
  kq::demo::write_demo_database({5, 1, 2007, 2007, 1}, [&database](std::string_view s) { database.exec(s); });
  const std::vector<std::vector<std::string>> command_lines{
      {"version"},
      {"--help"},
      kq::test::with_server({"score", "E0001", "--month", "2007-01"}, database.name()),
      kq::test::with_server({"month", "--month", "2007-01", "--format", "csv", "--jobs", "2"}, database.name()),
  };
  for (const auto& arguments : command_lines) {
    SCOPED_TRACE(arguments.front());
    kq::test::ToolProcess process(arguments, {}, "/dev/full");
    const ToolRun run = process.finish();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "kq035: cannot write the output: No space left on device\n");
  }
}

// The same period is refused under the default limit in the first test. Here it gets as far as
// scoring, where an employee unknown to the unfilled database gives status 4, not an error.
TEST(ToolOptionsTest, PeriodLimitIsRaisedByItsOption) {
  const kq::test::TestDatabase database;
  const ToolRun run = run_tool(kq::test::with_server(
      {"score", "E9999", "--from", "2007-01-01", "--to", "2012-01-01", "--max-years", "6"}, database.name()));
  EXPECT_EQ(run.status, 4) << run.err;
  EXPECT_EQ(run.out, kq::to_utf8("未排班") + "\n");
}

// A database named in Chinese on the command line (UTF-8) is the server's GBK-named database.
TEST(ToolOptionsTest, NonAsciiDatabaseNameReachesTheServerInGbk) {
  const kq::test::TestDatabase ascii;
  // The process id keeps test runs going on at the same time from colliding on one server. The GBK
  // bytes serve the SQL directly, while the tool's argument is converted to UTF-8 first.
  const std::string name = "考勤_" + std::to_string(getpid());  // GBK bytes
  ascii.exec("CREATE DATABASE `" + name + "` CHARACTER SET gbk");
  kq::support::ConnectionPointer connection = kq::test::connect_to_test_server(name);
  // Both databases are filled with the same options and so hold the same data; the ASCII-named one
  // supplies the expected answer.
  for (const auto& target : {connection.get(), ascii.connection()}) {
    kq::demo::write_demo_database({5, 1, 2007, 2007, 1}, [target](std::string_view statement) {
      // An ASSERT inside a lambda returns from the lambda alone: the failure is recorded, but the
      // remaining statements and the test still run.
      ASSERT_EQ(mysql_real_query(target, statement.data(), statement.size()), 0) << mysql_error(target);
    });
  }
  // This session is closed before the tool runs and before the database is dropped.
  connection.reset();
  const std::vector<std::string> score{"score", "E0001", "--month", "2007-01"};
  const ToolRun chinese = run_tool(kq::test::with_server(score, kq::to_utf8(name)));
  const ToolRun plain = run_tool(kq::test::with_server(score, ascii.name()));
  ascii.exec("DROP DATABASE `" + name + "`");
  EXPECT_EQ(chinese.status, 0) << chinese.err;
  EXPECT_EQ(chinese.out, plain.out);
}

// Help succeeds with neither a period nor a server given. In the text searched for, a default
// follows the equals sign.
TEST(ToolOptionsTest, HelpShowsDefaultsAndExitCodes) {
  const ToolRun month = run_tool({"month", "--help"});
  EXPECT_EQ(month.status, 0);
  EXPECT_NE(month.out.find("=table"), std::string::npos) << month.out;
  EXPECT_NE(month.out.find("in [1 - 9999]=5"), std::string::npos) << month.out;
  const ToolRun score = run_tool({"score", "--help"});
  EXPECT_EQ(score.status, 0);
  EXPECT_NE(score.out.find("Exit codes: 0 a score, 3 exempt"), std::string::npos) << score.out;
}

TEST(ToolOptionsTest, StatusOfAStoppedDemoServerIsNotZero) {
  // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char folder[] = "/tmp/kq035_status_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  // Pointing the data folder at a new, empty one keeps a demo server of the user running the tests
  // from being found.
  const ToolRun run = run_tool({"db", "status"}, {std::string("XDG_DATA_HOME=") + folder});
  rmdir(folder);
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out.rfind("the demo server is not running", 0), 0u) << run.out;
}

// Ctrl-C at the password prompt ends the tool by the signal, with the terminal's echo back on.
TEST(ToolOptionsTest, InterruptedPasswordPromptRestoresEcho) {
  int terminal = -1;
  // The child gets the pseudo-terminal as its controlling terminal. A pipe would not do: it has no
  // echo setting, and a Ctrl-C byte sent through it would raise no signal.
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const std::string tool = kq::test::tool_path();
    execl(tool.c_str(), tool.c_str(), "-p", "exempt", "E0001", "--socket", "/nonexistent/kq035.sock", nullptr);
    // Reached only if execl fails. _exit skips the exit handlers copied from the test process, and
    // a normal exit with 127 then fails the signal check below.
    _exit(127);
  }
  std::string shown;
  char buffer[256];
  // The prompt may arrive in pieces, so the output is gathered until it is complete. If the tool
  // ends without prompting, read returns 0 or -1 and the test stops instead of waiting on.
  while (shown.find("Enter password: ") == std::string::npos) {
    const ssize_t got = read(terminal, buffer, sizeof buffer);
    ASSERT_GT(got, 0) << shown;
    shown.append(buffer, static_cast<std::size_t>(got));
  }
  termios settings{};
  // The prompt can be seen before echo is switched off, so the setting is polled for up to 100 ×
  // 20 ms, about 2 seconds. Both ends of the pseudo-terminal share these settings, which lets the
  // parent read them.
  for (int tries = 0; tries < 100 && tcgetattr(terminal, &settings) == 0 && (settings.c_lflag & ECHO) != 0; ++tries) {
    usleep(20000);
  }
  EXPECT_EQ(settings.c_lflag & ECHO, 0u) << "echo on at the prompt";
  // Byte 3 is Ctrl-C, which the terminal itself turns into SIGINT for the foreground process. It
  // is sent only after the echo check, so that the interrupt arrives while there is a setting to
  // restore.
  ASSERT_EQ(write(terminal, "\x03", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // The tool must die of the signal itself; an ordinary exit with a status such as 130 does not
  // pass.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  // Read after waitpid, when the tool can change nothing more, and before close, because the
  // parent's open end keeps the terminal and its settings in being.
  ASSERT_EQ(tcgetattr(terminal, &settings), 0);
  EXPECT_NE(settings.c_lflag & ECHO, 0u) << "echo left off";
  close(terminal);
}

}  // namespace
