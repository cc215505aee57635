// The kq035 tool run as a user runs it, against the tests' server and a fresh demo database:
// its score agrees with its explanation, its month report does not depend on the number of
// workers, and a failed connection gives one line on stderr without the password.
#include <mysql.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <ctime>
#include <map>
#include <memory>
#include <sstream>

#include "data/schema.h"
#include "host/demo/demo_data.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_database.h"
#include "tests/support/tool_run.h"

namespace {

using kq::test::run_tool;
using kq::test::ToolProcess;
using kq::test::ToolRun;

std::string last_line_starting(const std::string& text, const std::string& start) {
  std::istringstream lines(text);
  std::string found;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(start, 0) == 0) found = line.substr(start.size());
  }
  return found;
}

constexpr int demo_employees = 20;  // the last one, E0020, has no shift

// A fresh database holding small demo data, and the tool's options to reach it.
class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kq::demo::write_demo_database({demo_employees, 2, 2007, 2007, 1},
                                  [this](std::string_view statement) { database.exec(statement); });
  }

  std::vector<std::string> with_server(std::vector<std::string> arguments) const {
    return kq::test::with_server(std::move(arguments), database.name());
  }

  long employees_in_january() const {
    const ToolRun month = run_tool(with_server({"month", "--month", "2007-01", "--format", "csv"}));
    return std::count(month.out.begin(), month.out.end(), '\n') - 1;
  }

  kq::test::TestDatabase database;
};

TEST_F(ToolTest, ScoreAgreesWithExplanation) {
  struct Case {
    std::vector<std::string> period;
    std::string employee, status;
    int exit_code;
  };
  const std::vector<Case> cases{
      {{"--month", "2007-01"}, "E0001", "score", 0},
      {{"--month", "2007-01"}, "E0005", "score", 0},  // two-break shift
      {{"--month", "2007-02"}, "E0006", "score", 0},  // shift from the punches only
      {{"--from", "2007-01-04", "--to", "2007-02-20"}, "E0002", "score", 0},
      {{"--month", "2007-01"}, "E0003", "exempt", 3},
      {{"--month", "2007-01"}, "E0020", "unscheduled", 4},
      {{"--month", "2007-01"}, "E9999", "unscheduled", 4},  // unknown employee
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.employee);
    std::vector<std::string> score{"score", c.employee}, explain{"explain", c.employee};
    score.insert(score.end(), c.period.begin(), c.period.end());
    explain.insert(explain.end(), c.period.begin(), c.period.end());
    const ToolRun scored = run_tool(with_server(score));
    const ToolRun explained = run_tool(with_server(explain));
    EXPECT_EQ(scored.status, c.exit_code) << scored.err;
    EXPECT_EQ(explained.status, c.exit_code) << explained.err;
    ASSERT_FALSE(scored.out.empty());
    const std::string answer = scored.out.substr(0, scored.out.size() - 1);
    EXPECT_EQ(last_line_starting(explained.out, "Answer: "), answer + " (" + c.status + ")");
  }
}

TEST_F(ToolTest, RefusedStatementAnswersEmpty) {
  database.exec("DROP TABLE kqgl_fsgz");  // the rules, which the module reads itself
  const ToolRun scored = run_tool(with_server({"score", "E0001", "--month", "2007-01"}));
  EXPECT_EQ(scored.status, 5);
  EXPECT_EQ(scored.out, "\n");
  const ToolRun month = run_tool(with_server({"month", "--month", "2007-01", "--format", "csv", "--jobs", "2"}));
  EXPECT_NE(month.out.find("\nE0001,,empty,"), std::string::npos) << month.out;
}

TEST_F(ToolTest, MonthReportDoesNotDependOnWorkers) {
  const ToolRun one = run_tool(with_server({"month", "--month", "2007-01", "--format", "csv", "--jobs", "1"}));
  const ToolRun two = run_tool(with_server({"month", "--month", "2007-01", "--format", "csv", "--jobs", "2"}));
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(two.status, 0) << two.err;
  EXPECT_EQ(one.out, two.out);
  EXPECT_EQ(one.out.rfind("employee,answer,status,late,early,missed,", 0), 0u) << one.out;
  EXPECT_NE(one.out.find("\nE0001,"), std::string::npos);
  EXPECT_NE(one.out.find("\nE0003,"), std::string::npos);
  EXPECT_NE(one.out.find(",exempt,"), std::string::npos);
  EXPECT_NE(one.out.find("\nE0020,"), std::string::npos);
  EXPECT_NE(one.out.find(",unscheduled,"), std::string::npos);
  EXPECT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), demo_employees + 1);
}

// Employees with only punches are listed while the others are already scored: they take their
// places in the report's order among the rest, and an assignment that the server's collation
// takes for another employee's (another case, a trailing blank) is one employee, as listed.
TEST_F(ToolTest, EmployeesWithOnlyPunchesTakeTheirPlacesInTheReport) {
  for (const char* employee : {"A0001", "E0010x", "Z9"}) database.punch(employee, "2007-01-08 08:25:00", "", "");
  database.assign("e0002", "");
  database.assign("E0004 ", "");
  std::string first;
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    const ToolRun month = run_tool(with_server({"month", "--month", "2007-01", "--format", "csv", "--jobs", jobs}));
    ASSERT_LE(month.status, 1) << month.err;
    std::vector<std::string> ids;
    std::istringstream lines(month.out);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) ids.push_back(line.substr(0, line.find(',')));
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end())) << month.out;
    EXPECT_EQ(ids.size(), demo_employees + 3u) << month.out;
    EXPECT_EQ(ids.front(), "A0001");
    EXPECT_EQ(ids.back(), "Z9");
    EXPECT_EQ(*(std::find(ids.begin(), ids.end(), "E0010") + 1), "E0010x");
    if (first.empty()) first = month.out;
    EXPECT_EQ(month.out, first);
  }
}

// The month snapshot and the module's own reads give the same report and the same explanation,
// and --verify finds no employee that differs.
TEST_F(ToolTest, BothEnginesGiveTheSameReport) {
  auto report_by = [this](const char* engine) {
    return run_tool(with_server({"month", "--month", "2007-01", "--format", "json", "--jobs", "2", "--engine", engine}));
  };
  const ToolRun by_module = report_by("module");
  const ToolRun by_snapshot = report_by("snapshot");
  ASSERT_EQ(by_module.status, 0) << by_module.err;
  ASSERT_EQ(by_snapshot.status, 0) << by_snapshot.err;
  EXPECT_EQ(by_module.out, by_snapshot.out);
  for (const char* employee : {"E0001", "E0003", "E0020"}) {
    const ToolRun explained_module =
        run_tool(with_server({"explain", employee, "--month", "2007-01", "--format", "json", "--engine", "module"}));
    const ToolRun explained_snapshot = run_tool(with_server({"explain", employee, "--month", "2007-01", "--format", "json"}));
    EXPECT_EQ(explained_module.out, explained_snapshot.out) << employee;
  }
  const ToolRun verified = run_tool(with_server({"month", "--month", "2007-02", "--verify", "--jobs", "2"}));
  EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
  EXPECT_EQ(verified.out, "");
  EXPECT_NE(verified.err.find("both engines agree on every employee"), std::string::npos) << verified.err;
}

// Rules that yield no value (a statement without a result set, one stopped at the time limit
// whatever the server sent) answer "" on every path, with the exit status of "", and --verify
// finds the two engines agreeing.
TEST_F(ToolTest, RulesWithoutAValueAnswerEmptyOnEveryPath) {
  const struct {
    const char* condition;
    const char* amount;
  } rules[] = {
      {"N>=0", "N*2 as a into @v -- "},
      {"SLEEP(100)=0", "N"},
      {"N>=0", "BENCHMARK(10000000000,md5('x'))"},
  };
  for (const auto& rule : rules) {
    SCOPED_TRACE(rule.condition + std::string(" / ") + rule.amount);
    database.exec("DELETE FROM kqgl_fsgz");
    database.rule("迟到", rule.condition, "减", rule.amount);
    const ToolRun scored = run_tool(with_server({"score", "E0001", "--month", "2007-01"}));
    EXPECT_EQ(scored.status, 5) << scored.err;
    EXPECT_EQ(scored.out, "\n");
    for (const char* engine : {"module", "snapshot"}) {
      SCOPED_TRACE(engine);
      const ToolRun explained = run_tool(with_server({"explain", "E0001", "--month", "2007-01", "--engine", engine}));
      EXPECT_EQ(explained.status, 5) << explained.err;
      EXPECT_EQ(last_line_starting(explained.out, "Answer: "), "\"\" (empty)");
      const ToolRun month = run_tool(with_server(
          {"month", "--month", "2007-01", "--format", "csv", "--employee", "E0001", "--engine", engine}));
      EXPECT_EQ(month.status, 0) << month.err;
      EXPECT_EQ(last_line_starting(month.out, "E0001,").rfind(",empty,", 0), 0u) << month.out;
    }
    const ToolRun verified = run_tool(with_server({"month", "--month", "2007-01", "--verify", "--employee", "E0001"}));
    EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
    EXPECT_NE(verified.err.find("both engines agree"), std::string::npos) << verified.err;
  }
}

// A rule that sets a user variable finds none left by an earlier employee's run: the answers do
// not depend on the engine, on the number of workers or on the employees' order, and each run
// counts from 1 (the three blocks take off 1, 2 and 3).
TEST_F(ToolTest, NoStateIsCarriedFromOneEmployeeToTheNext) {
  database.exec("DELETE FROM kqgl_fsgz");
  for (const char* kind : {"迟到", "早退", "未打卡"}) database.rule(kind, "N>=0", "减", "(@c:=IFNULL(@c,0)+1)");
  const auto month = [this](const char* engine, const char* jobs) {
    const ToolRun run = run_tool(
        with_server({"month", "--month", "2007-01", "--format", "csv", "--engine", engine, "--jobs", jobs}));
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  };
  const std::string alone = month("module", "1");
  EXPECT_EQ(last_line_starting(alone, "E0001,").rfind("94,score,", 0), 0u) << alone;
  EXPECT_EQ(month("module", "4"), alone);
  EXPECT_EQ(month("snapshot", "1"), alone);
  EXPECT_EQ(month("snapshot", "3"), alone);
  const ToolRun scored = run_tool(with_server({"score", "E0002", "--month", "2007-01"}));
  EXPECT_EQ(scored.out, "94\n");
  const ToolRun verified = run_tool(with_server({"month", "--month", "2007-01", "--verify", "--jobs", "3"}));
  EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
  EXPECT_NE(verified.err.find("both engines agree on every employee"), std::string::npos) << verified.err;
}

// The peak resident memory of the tool's runs so far, in KiB.
long children_peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_maxrss;
}

// A rule of many long rows is read a row at a time: the tool's peak memory stays within a few
// MiB of a normal run's, with either engine and many workers, and the stopped rule answers "".
TEST_F(ToolTest, ARuleOfManyRowsDoesNotFillMemory) {
  const std::vector<std::vector<std::string>> runs{
      {"score", "E0001", "--month", "2007-01"},
      {"month", "--month", "2007-01", "--format", "csv", "--employee", "E0001", "--engine", "snapshot"},
      {"month", "--month", "2007-01", "--format", "csv", "--engine", "module", "--jobs", "8"},
  };
  for (const auto& arguments : runs) run_tool(with_server(arguments));
  const long normal = children_peak_kib();
  database.exec("DELETE FROM kqgl_fsgz");
  database.rule("迟到", "N>=0", "减", "1 as a union all select repeat('x',1000000) from seq_1_to_100000000 -- ");
  for (const auto& arguments : runs) {
    SCOPED_TRACE(arguments[0]);
    const ToolRun run = run_tool(with_server(arguments));
    EXPECT_NE(run.out.find(arguments[0] == "score" ? "\n" : "\nE0001,,empty,"), std::string::npos) << run.out;
    EXPECT_LT(children_peak_kib() - normal, 8 * 1024);
  }
}

using kq::test::FileSizeLimit;

// A report that cannot be written whole (its last byte does not fit) leaves the earlier report at
// its path as it was, and no partial file beside it. The page outgrows the sheets that the month
// keeps in its own temporary file, so that its own write is the one that fails; csv, json and
// table are written the same way.
TEST_F(ToolTest, AnOutputIsReplacedWholeOrNotAtAll) {
  char folder_template[] = "/tmp/kq035_output_XXXXXX";
  const std::filesystem::path folder = mkdtemp(folder_template);
  for (const char* format : {"html"}) {
    SCOPED_TRACE(format);
    const std::string path = (folder / (std::string("report.") + format)).string();
    const auto write = [&] {
      return run_tool(with_server({"month", "--month", "2007-01", "--format", format, "--output", path}));
    };
    ASSERT_EQ(write().status, 0);
    const std::string good = kq::test::read_file(path);
    ToolRun cut;
    {
      const FileSizeLimit full_disk(good.size() - 1);
      cut = write();
    }
    EXPECT_EQ(cut.status, 1);
    EXPECT_NE(cut.err.find("cannot write"), std::string::npos) << cut.err;
    EXPECT_EQ(kq::test::read_file(path), good);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
  std::filesystem::remove_all(folder);
}

// Ids from the database can neither steer the terminal, nor forge a row, nor become a formula,
// nor look like another id; an id holding a NUL byte is not scored as the id before the NUL.
TEST_F(ToolTest, HostileIdsAreShownInert) {
  const std::vector<std::string> ids{"\x1b]0;pwned\x07\x1b[2J", "E\x81", "E\\x81", "=cmd|'/C calc'!A0",
                                     std::string("E0001\0X", 7), "E1\nE0002,98,score"};
  database.exec("ALTER TABLE kqgl_pdyy MODIFY `员工编号` VARBINARY(64)");  // holds bytes that are not GBK
  for (const std::string& id : ids) database.assign(id, "B01");
  const std::vector<std::string> month{"month", "--month", "2007-01", "--jobs", "2"};
  const ToolRun table = run_tool(with_server(month));
  EXPECT_EQ(table.out.find_first_of("\x1b\x07\x81"), std::string::npos);
  EXPECT_EQ(std::count(table.out.begin(), table.out.end(), '\n'), demo_employees + 7);
  EXPECT_NE(table.out.find("\n\\x1b]0;pwned\\x07\\x1b[2J "), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("\nE1\\x0aE0002,98,score "), std::string::npos);

  std::vector<std::string> csv = month;
  csv.insert(csv.end(), {"--format", "csv"});
  const ToolRun csv_run = run_tool(with_server(csv));
  EXPECT_NE(csv_run.out.find("\n'=cmd|'/C calc'!A0,"), std::string::npos) << csv_run.out;

  std::vector<std::string> json = month;
  json.insert(json.end(), {"--format", "json"});
  const ToolRun json_run = run_tool(with_server(json));
  const nlohmann::json sheets = nlohmann::json::parse(json_run.out);  // throws on invalid UTF-8
  std::map<std::string, nlohmann::json> by_id;
  for (const nlohmann::json& sheet : sheets) by_id[sheet["employee"].get<std::string>()] = sheet;
  EXPECT_EQ(by_id.size(), static_cast<std::size_t>(demo_employees) + ids.size());
  EXPECT_EQ(by_id.count("E\\x81"), 1u);
  EXPECT_EQ(by_id.count("E\\\\x81"), 1u);
  const nlohmann::json& cut = by_id["E0001\\x00X"];
  EXPECT_EQ(cut["status"], "failed");
  EXPECT_EQ(cut["failure"], "the id holds a NUL byte: not scored");
  EXPECT_EQ(json_run.status, 1);  // one employee could not be scored

  for (const char* command : {"score", "explain"}) {
    const ToolRun run = run_tool(with_server({command, "\x1b[2JE1", "--month", "2007-01"}));
    EXPECT_EQ((run.out + run.err).find('\x1b'), std::string::npos) << command;
    EXPECT_NE((run.out + run.err).find("\\x1b[2JE1"), std::string::npos) << command;
  }
}

// Eight processes scoring the same month at once on one server answer as one process does.
TEST_F(ToolTest, EightProcessesAtOnceGiveTheAnswersOfOne) {
  const std::vector<std::string> month{"month", "--month", "2007-01", "--format", "csv", "--jobs", "1"};
  const ToolRun alone = run_tool(with_server(month));
  ASSERT_EQ(alone.status, 0) << alone.err;
  std::vector<std::unique_ptr<ToolProcess>> processes;
  for (int i = 0; i < 8; ++i) processes.push_back(std::make_unique<ToolProcess>(with_server(month)));
  for (auto& process : processes) {
    const ToolRun together = process->finish();
    EXPECT_EQ(together.status, 0) << together.err;
    EXPECT_EQ(together.out, alone.out);
  }
}

TEST_F(ToolTest, FailedConnectionGivesOneLineWithoutThePassword) {
  const std::string user = "kq_tool_" + std::to_string(getpid());
  const std::string right = "right-horse-7741", wrong = "wrong-staple-5523";
  database.exec("CREATE USER '" + user + "'@'localhost' IDENTIFIED BY '" + right + "'");
  database.exec("GRANT ALL ON " + database.name() + ".* TO '" + user + "'@'localhost'");
  const std::vector<std::string> as_user{"score",  "E0001",          "--month",    "2007-01", "--socket",
                                         kq::test::test_socket(), "--user", user, "--database", database.name()};
  EXPECT_EQ(run_tool(as_user, {"MYSQL_PWD=" + right}).status, 0);

  struct Case {
    std::string name;
    std::vector<std::string> arguments, environment;
  };
  const std::vector<Case> cases{
      {"wrong password", as_user, {"MYSQL_PWD=" + wrong}},
      {"no such socket", {"score", "E0001", "--month", "2007-01", "--socket", "/nonexistent/kq035.sock"},
       {"MYSQL_PWD=" + wrong}},
      {"password on the command line", {"score", "E0001", "--month", "2007-01", "--password=" + wrong}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun run = run_tool(c.arguments, c.environment);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.rfind("kq035: ", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find(wrong), std::string::npos) << run.err;
  }
  database.exec("DROP USER '" + user + "'@'localhost'");
}

// The row counts of the eight tables and the month report: what a demo run must leave whole.
std::string demo_state(const kq::test::TestDatabase& database) {
  std::string state;
  for (const char* table : kq::schema::attendance_tables) {
    state += std::string(table) + "=" + database.value(std::string("SELECT COUNT(*) FROM ") + table) + " ";
  }
  return state;
}

// The fixture's database was filled without kq035 demo: it is refused unless --replace, which
// names the tables that go and keeps every other table; then it is kq035's own.
TEST_F(ToolTest, DemoFillsOnlyADatabaseOfItsOwn) {
  database.exec("CREATE TABLE salaries (amount INT)");
  database.exec("INSERT INTO salaries VALUES (4100)");
  const std::string before = demo_state(database);
  const std::vector<std::string> demo{"demo", "--employees", "3", "--months", "1"};
  const ToolRun refused = run_tool(with_server(demo));
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("holds tables that kq035 did not make"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("give --replace"), std::string::npos) << refused.err;
  EXPECT_EQ(demo_state(database), before);

  std::vector<std::string> replace = demo;
  replace.emplace_back("--replace");
  const ToolRun replaced = run_tool(with_server(replace));
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_NE(replaced.err.find("--replace: the tables kqgl_xxrq, kqgl_mqry, kqgl_sxb"), std::string::npos) << replaced.err;
  EXPECT_EQ(database.value("SELECT amount FROM salaries"), "4100");
  EXPECT_EQ(employees_in_january(), 3);
  const ToolRun again = run_tool(with_server(demo));
  EXPECT_EQ(again.status, 0) << again.err;
}

// A demo run killed while it fills leaves the old demo data whole, and the next run completes.
TEST_F(ToolTest, AnInterruptedDemoLeavesTheOldDataWhole) {
  const std::vector<std::string> small{"demo", "--employees", "20", "--months", "2", "--replace"};
  ASSERT_EQ(run_tool(with_server(small)).status, 0);
  const std::string before = demo_state(database);
  const ToolRun month = run_tool(with_server({"month", "--month", "2007-01", "--format", "csv"}));
  ToolProcess large(with_server({"demo", "--employees", "20000", "--months", "12"}));
  const std::string staging =
      "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema LIKE 'kq035_staging%' AND table_name='kqgl_sxb'";
  for (int i = 0; i < 600 && database.value(staging) == "0"; ++i) usleep(20000);
  usleep(300000);
  large.signal(SIGKILL);
  EXPECT_EQ(large.finish().status, 128 + SIGKILL);
  EXPECT_EQ(demo_state(database), before);
  EXPECT_EQ(run_tool(with_server({"month", "--month", "2007-01", "--format", "csv"})).out, month.out);
  EXPECT_EQ(run_tool(with_server({"demo", "--employees", "2", "--months", "1"})).status, 0);
  EXPECT_EQ(employees_in_january(), 2);
}

// Shifts locked by another session: the tool gives the server's reason within the lock wait
// limit, and the month report marks the employees it could not score as failed.
TEST_F(ToolTest, ALockedTableGivesAClearErrorWithinTheLimit) {
  const auto other = kq::test::connect_to_test_server(database.name());
  ASSERT_EQ(mysql_query(other.get(), "LOCK TABLES kqgl_bx WRITE"), 0);
  const std::time_t start = std::time(nullptr);
  const ToolRun score = run_tool(with_server({"score", "E0001", "--month", "2007-01", "--lock-wait-timeout", "1"}));
  EXPECT_EQ(score.status, 1);
  EXPECT_EQ(score.out, "");
  EXPECT_EQ(score.err, "kq035: E0001: could not be scored: the server did not complete a statement: Lock wait timeout "
                       "exceeded; try restarting transaction\n");
  EXPECT_LT(std::time(nullptr) - start, 10);
  for (const char* engine : {"module", "snapshot"}) {
    SCOPED_TRACE(engine);
    const ToolRun month = run_tool(with_server({"month", "--month", "2007-01", "--format", "csv", "--jobs", "4",
                                                "--lock-wait-timeout", "1", "--engine", engine}));
    EXPECT_EQ(month.status, 1);
    const std::string e0001 = last_line_starting(month.out, "E0001,");
    EXPECT_NE(e0001.find("Lock wait timeout exceeded"), std::string::npos) << month.out;
    EXPECT_EQ(e0001.rfind(",failed,", 0), 0u) << month.out;  // no answer, the reason last
    EXPECT_NE(month.err.find("employees could not be scored"), std::string::npos) << month.err;
  }
}

// A statement that runs past the statement limit (the exemption lookup on a view that sleeps) is
// ended by the server, and the tool says so.
TEST_F(ToolTest, AStatementPastItsLimitGivesAClearError) {
  database.exec("DROP TABLE kqgl_mqry");
  database.exec("CREATE VIEW kqgl_mqry AS SELECT SLEEP(30) AS `免签人员编号`");
  const std::time_t start = std::time(nullptr);
  const ToolRun score = run_tool(with_server({"score", "E0001", "--month", "2007-01", "--statement-timeout", "1"}));
  EXPECT_EQ(score.status, 1);
  EXPECT_NE(score.err.find("could not be scored: the server did not complete a statement: Query execution was "
                           "interrupted (max_statement_time exceeded)"),
            std::string::npos)
      << score.err;
  EXPECT_LT(std::time(nullptr) - start, 10);
}

// The same options give the same statements; each stays under 512 KB even for many rows.
TEST(DemoDataTest, StatementsAreDeterministicAndBounded) {
  const auto statements_of = [](const kq::demo::DemoOptions& options) {
    std::vector<std::string> statements;
    kq::demo::write_demo_database(options, [&statements](std::string_view s) { statements.emplace_back(s); });
    return statements;
  };
  const kq::demo::DemoOptions large{300, 12, 7, 2007, 1};
  const auto first = statements_of(large);
  EXPECT_EQ(first, statements_of(large));
  EXPECT_NE(first, statements_of({300, 12, 8, 2007, 1}));
  for (const std::string& statement : first) EXPECT_LT(statement.size(), 512u * 1024u);
  EXPECT_GT(first.size(), 20u);  // the punches took several statements
}

}  // namespace
