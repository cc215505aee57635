// What the tool says beside the module's answer, which it never changes: a hint for an id with
// no record, a warning for a period without punches or a `call` item that is no date, which
// service or items a `call` lacks, and what the server refused when the answer is "".
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "data/text_encoding.h"
#include "host/demo/demo_data.h"
#include "tests/support/test_database.h"
#include "tests/support/tool_run.h"

namespace {

using kq::test::run_tool;
using kq::test::ToolRun;

class ToolWarningsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kq::demo::write_demo_database({20, 2, 2007, 2007, 1}, [this](std::string_view s) { database.exec(s); });
  }
  ToolRun run(std::vector<std::string> arguments) const {
    return run_tool(kq::test::with_server(std::move(arguments), database.name()));
  }
  kq::test::TestDatabase database;
};

TEST_F(ToolWarningsTest, HintsAndWarningsOnStderrLeaveTheAnswer) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string out, err;  // err: a part of stderr, or "" for none at all
  };
  const std::string score_service = kq::to_utf8("外部接口_统计考勤分数");
  const std::string unscheduled = kq::to_utf8("未排班") + "\n";
  const std::vector<Case> cases{
      {{"score", "E0001", "--month", "2007-01"}, 0, "98\n", ""},
      {{"score", "E9999", "--month", "2007-01"}, 4, unscheduled, "no record of E9999 in this database: is the id right?"},
      {{"explain", "E9999", "--month", "2007-01"}, 4, "", "no record of E9999 in this database: is the id right?"},
      {{"exempt", "NOPE"}, 0, "0\n", "no record of NOPE in this database: is the id right?"},
      {{"score", "E0020", "--month", "2007-01"}, 4, unscheduled, "E0020: a day of the period has no shift: no score\n"},
      {{"score", "E0001", "--month", "2008-01"}, 0, "", "the period 2008-01-01 to 2008-01-31 holds no punch records"},
      {{"score", "E0001", "--month", "1899-12"}, 0, "", "the period 1899-12-01 to 1899-12-31 holds no punch records"},
      {{"month", "--month", "2008-01", "--format", "csv"}, 0, "", "holds no punch records"},
      {{"call", score_service, "E0001", "2007-02-30", "1900-01-01"}, 0, "",  // two days from 1899-12-30
       "2007-02-30 is not a date: the module reads it as 1899-12-30"},
      {{"call", kq::to_utf8("方法_取格式年月日"), "2007-13-01"}, 0, "1899-12-30\n",
       "2007-13-01 is not a date: the module reads it as 1899-12-30"},
      {{"call", score_service, "E0001", kq::to_utf8("2007年1月1日"), "2007/01/31"}, 0, "98\n", ""},
      {{"call", "foo"}, 5, "", "foo answered no text: foo is no service of the module (its services: " + score_service},
      {{"call", score_service, "E0001"}, 5, "",
       "needs 3 items (employee, first day, last day), 1 given"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments[1]);
    const ToolRun result = run(c.arguments);
    EXPECT_EQ(result.status, c.status) << result.err;
    if (!c.out.empty()) {
      EXPECT_EQ(result.out, c.out);
    }
    if (c.err.empty()) {
      EXPECT_EQ(result.err, "");
    } else {
      EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    }
  }
}

TEST_F(ToolWarningsTest, EmptyAnswerSaysWhatTheServerRefused) {
  database.exec("DROP TABLE kqgl_fsgz");
  const std::string refusal = "the server refused table kqgl_fsgz: Table '" + database.name() +
                              ".kqgl_fsgz' doesn't exist (kq035 check lists every problem of the database)\n";
  const ToolRun score = run({"score", "E0001", "--month", "2007-01"});
  EXPECT_EQ(score.status, 5);
  EXPECT_EQ(score.out, "\n");
  EXPECT_NE(score.err.find(refusal), std::string::npos) << score.err;
  const ToolRun month = run({"month", "--month", "2007-01", "--format", "csv"});
  EXPECT_EQ(month.status, 0);
  EXPECT_NE(month.out.find("\nE0001,,empty,"), std::string::npos) << month.out;
  EXPECT_EQ(month.err, "kq035: " + refusal);
}

// A renamed column is named with its table.
TEST_F(ToolWarningsTest, ARefusedColumnIsNamedWithItsTable) {
  database.exec("ALTER TABLE kqgl_sxb CHANGE `打卡时间` `punch_time` CHAR(19) NOT NULL");
  const ToolRun score = run({"score", "E0001", "--month", "2007-01"});
  EXPECT_EQ(score.status, 5);
  EXPECT_NE(score.err.find("the server refused column " + kq::to_utf8("打卡时间") + " of kqgl_sxb: Unknown column"),
            std::string::npos)
      << score.err;
}

// Whichever table is missing, both engines give every employee the module's answer ("", or
// 免签人员 for the exempt when the walk is what reads it) and the same exit status.
TEST(ToolEnginesTest, BothEnginesAnswerAlikeWhateverTableIsMissing) {
  for (const char* table : {"kqgl_xxrq", "kqgl_mqry", "kqgl_sxb", "kqgl_pdyy", "kqgl_bx", "personmanage_sort",
                            "kqgl_qqfs", "kqgl_fsgz"}) {
    SCOPED_TRACE(table);
    kq::test::TestDatabase database;
    kq::demo::write_demo_database({20, 2, 2007, 2007, 1}, [&database](std::string_view s) { database.exec(s); });
    database.exec(std::string("DROP TABLE ") + table);
    const auto month = [&database](const char* engine) {
      // Named employees: a report of every employee cannot list them without kqgl_sxb, kqgl_pdyy or
      // kqgl_mqry, with either engine.
      return run_tool(kq::test::with_server({"month", "--month", "2007-01", "--format", "csv", "--engine", engine,
                                             "--employee", "E0001", "--employee", "E0003", "--employee", "E0048"},
                                            database.name()));
    };
    const ToolRun module = month("module"), snapshot = month("snapshot");
    EXPECT_EQ(module.status, 0) << module.err;
    EXPECT_EQ(snapshot.status, module.status) << snapshot.err;
    EXPECT_EQ(snapshot.out, module.out);
    EXPECT_NE(module.out.find("\nE0001,,empty,"), std::string::npos) << module.out;
  }
}

// Connection failures say what to do, whichever option named the server.
TEST_F(ToolWarningsTest, ConnectionFailuresSayWhatToDo) {
  const kq::test::TempFile option_file;
  {
    std::FILE* file = std::fopen(option_file.path.c_str(), "w");
    std::fprintf(file, "[client]\nsocket=%s\nuser=root\n", kq::test::test_socket().c_str());
    std::fclose(file);
  }
  const std::string socket = kq::test::test_socket();
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const std::vector<Case> cases{
      {{"-S", "/nonexistent/kq035.sock", "-u", "root"}, "no server answers at socket /nonexistent/kq035.sock: is it running?"},
      {{"-S", socket, "-u", "kq_nobody_here"},
       "the server refused kq_nobody_here@localhost: check the password or the option file"},
      {{"-S", socket, "-u", "root", "-D", "kq_no_such_database"}, "check --database or the option file"},
      {{"--defaults-file", option_file.path},
       option_file.path + " names no database: add database=NAME to its [client] or [kq035] group, or give --database"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments{"score", "E0001", "--month", "2007-01"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    SCOPED_TRACE(c.err);
    const ToolRun result = run_tool(arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
  }
}

// The mariadb client's short options, where its users type them.
TEST_F(ToolWarningsTest, ShortOptionsAreTheClientsOwn) {
  const ToolRun result = run_tool({"-S", kq::test::test_socket(), "-uroot", "-D", database.name(), "score", "E0001",
                                   "--month", "2007-01"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "98\n");
  const ToolRun help = run_tool({"-?"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("-h,--host"), std::string::npos) << help.out;
}

// Each worker needs a connection: an account allowed three gets two workers (the tool holds one).
TEST_F(ToolWarningsTest, JobsAreCappedByTheServersFreeConnections) {
  const std::string user = "kq_jobs_" + std::to_string(getpid()), password = "jobs-cap-3318";
  database.exec("CREATE USER '" + user + "'@'localhost' IDENTIFIED BY '" + password + "' WITH MAX_USER_CONNECTIONS 3");
  database.exec("GRANT ALL ON " + database.name() + ".* TO '" + user + "'@'localhost'");
  const std::vector<std::string> month{"month",  "--month", "2007-01", "--format", "csv", "--socket", kq::test::test_socket(),
                                       "--user", user,      "--database", database.name()};
  std::vector<std::string> many = month, one = month;
  many.insert(many.end(), {"--jobs", "8"});
  one.insert(one.end(), {"--jobs", "1"});
  const ToolRun capped = run_tool(many, {"MYSQL_PWD=" + password});
  const ToolRun single = run_tool(one, {"MYSQL_PWD=" + password});
  database.exec("DROP USER '" + user + "'@'localhost'");
  EXPECT_EQ(capped.status, 0) << capped.err;
  EXPECT_EQ(capped.err, "kq035: 8 workers capped at 2: the server has 2 free connections\n");
  EXPECT_EQ(capped.out, single.out);
  EXPECT_EQ(single.err, "");
}

// A name from the module's side (a missing export, GBK) reaches the terminal as UTF-8.
TEST(ToolMessagesTest, ModuleTextsAreShownInUtf8) {
  std::string library = KQ_MODULE_PATH;
  library = library.substr(0, library.rfind('/')) + "/dll_Halvorn.so";
  const ToolRun run = run_tool({"version", "--module", library});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "kq035: missing export " + kq::to_utf8("方法_判断是否是免签人员") + "\n");
}

}  // namespace
