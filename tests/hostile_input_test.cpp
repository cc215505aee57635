// Hostile ids and rule expressions: ids are only ever compared as whole values, a second
// statement in a rule is refused by the server and the run answers "", and no table changes.
#include <gtest/gtest.h>
#include <mysql.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "data/schema.h"
#include "data/stored_result.h"
#include "scoring/rule_expression.h"
#include "tests/support/module.h"
#include "tests/support/run_statements.h"
#include "tests/support/test_database.h"

namespace kq::test {
namespace {

class HostileInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    week_with_every_statement(db);
    checksums_see_changes(db);
    before = db.tables_and_checksums();
  }
  void TearDown() override { EXPECT_EQ(db.tables_and_checksums(), before); }

  // The checksums see a changed row.
  static void checksums_see_changes(const TestDatabase& db) {
    const std::string now = db.tables_and_checksums();
    db.exec("UPDATE kqgl_sxb SET `班型类别`='9' WHERE `班型类别`='2'");
    EXPECT_NE(db.tables_and_checksums(), now);
    db.exec("UPDATE kqgl_sxb SET `班型类别`='2' WHERE `班型类别`='9'");
    EXPECT_EQ(db.tables_and_checksums(), now);
  }

  std::string score(const std::string& employee, const std::string& operator_id = "OP") {
    const char* answer = module.score(db.handle(), employee.c_str(), operator_id.c_str(), datetime("2007-01-01"),
                                      datetime("2007-01-07"));
    return answer == nullptr ? "<null>" : answer;
  }

  TestDatabase db;
  Module module;
  std::string before;
};

const std::string mebibyte(1 << 20, 'A');
std::string repeated(const std::string& piece, size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += piece;
  return text;
}

// None of these is E1, and none has a shift: each is unscheduled, however it reads as SQL.
TEST_F(HostileInputTest, EmployeeIdsAreWholeValues) {
  const std::vector<std::string> ids{
      "E1' OR '1'='1", "E1'-- ", "E1\\", "E1\\'", "\\' OR 1=1 -- ", "E%", "E_",
      "\xD7\x5C' OR 1=1; DROP TABLE kqgl_sxb; -- ", "\xD7\x5C", "E1\xD7", mebibyte,
      repeated("\xD7\x5C'", 1 << 20), repeated("\\'\"`%_", 1 << 20)};
  for (const std::string& id : ids) {
    SCOPED_TRACE(id.substr(0, 40));
    EXPECT_EQ(score(id), "未排班");
  }
  EXPECT_EQ(score("E1", mebibyte), week_score);
}

// The same week under ids made of quotes, backslashes and GBK characters whose second byte is a
// backslash, for the employee, the shift and both categories, scores as the plain week does.
TEST_F(HostileInputTest, HostileIdsFindTheirOwnRows) {
  for (const std::string id : {"O'Brien\\", "\xD7\x5C'", "\xB5\x5C\"`", "1' or '1'='1"}) {
    SCOPED_TRACE(id);
    const std::string employee = "E" + id, shift = "S" + id, in = "1" + id, out = "2" + id;
    db.shift(shift, "23456", in + ",8时30分:" + out + ",17时30分");
    db.category(in, "上班");
    db.category(out, "下班");
    db.assign(employee, shift);
    db.punch(employee, "2007-01-02 08:45:00", shift, in);
    db.punch(employee, "2007-01-02 17:40:00", shift, out);
    EXPECT_EQ(score(employee), week_score);
  }
  before = db.tables_and_checksums();
}

// Rules are expressions that the server evaluates: a second statement is refused (the run
// answers ""), a subquery only reads, and nothing changes.
TEST_F(HostileInputTest, RuleExpressionsCannotChangeTables) {
  struct Case {
    const char* condition;
    const char* amount;
    const char* answer;
  };
  const std::vector<Case> cases{
      {"1; DROP TABLE kqgl_sxb", "1", ""},
      {"N>0", "1; DELETE FROM kqgl_sxb", ""},
      {"N>0", "1 as x; DROP TABLE kqgl_fsgz; select 1", ""},
      {"N>0; UPDATE kqgl_qqfs SET `全勤分数`='0'", "1", ""},
      {"(select count(*) from kqgl_mqry)=0", "N*2", week_score},
      {"N>0 and (select count(*) from mysql.user)>0", "(select count(*) from kqgl_sxb)", "92"},
      {"N>0 union select `员工编号` from kqgl_sxb", "N*2", ""},  // the alias then ends in a syntax error
      {"(select `全勤分数` from kqgl_qqfs)=100", "N*2", week_score},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition + std::string(" / ") + c.amount);
    db.exec("DELETE FROM kqgl_fsgz WHERE `类别名称`='迟到'");
    db.rule("迟到", c.condition, "减", c.amount);
    before = db.tables_and_checksums();
    EXPECT_EQ(score("E1"), c.answer);
    EXPECT_EQ(db.tables_and_checksums(), before);
  }
}

// Rules run with the host's rights, so a rule may call a stored function that writes: the server
// refuses the write (InnoDB, MyISAM or a sequence), the run answers "" and nothing changes.
TEST_F(HostileInputTest, RulesCannotWriteThroughStoredFunctions) {
  db.exec("CREATE TABLE side (a INT) ENGINE=MyISAM");
  db.exec("INSERT INTO side VALUES (1)");
  db.exec("CREATE SEQUENCE numbers");
  db.exec("CREATE FUNCTION purge_punches() RETURNS INT BEGIN DELETE FROM kqgl_sxb; RETURN 0; END");
  db.exec("CREATE FUNCTION purge_side() RETURNS INT BEGIN DELETE FROM side; RETURN 0; END");
  const struct {
    const char* condition;
    const char* amount;
  } cases[] = {
      {"N=1 AND purge_punches()=0", "N*2"},
      {"N>0", "N*2 + purge_punches()"},
      {"purge_side()=0", "N*2"},
      {"nextval(numbers)>0", "N*2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.condition + std::string(" / ") + c.amount);
    db.exec("DELETE FROM kqgl_fsgz WHERE `类别名称`='迟到'");
    db.rule("迟到", c.condition, "减", c.amount);
    before = db.tables_and_checksums();
    EXPECT_EQ(score("E1"), "");
    EXPECT_EQ(db.tables_and_checksums(), before);
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM side"), "1");
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM kqgl_sxb"), "2");
  }
  EXPECT_EQ(db.value("SELECT nextval(numbers)"), "1");
}

// Inside a transaction that the host has open, the server could not make the rule read-only, so
// the rule is refused: the run answers "", and the host's transaction stays open and unchanged.
TEST_F(HostileInputTest, RulesInsideAnOpenTransactionAreRefused) {
  db.exec("CREATE FUNCTION purge_punches() RETURNS INT BEGIN DELETE FROM kqgl_sxb; RETURN 0; END");
  db.exec("DELETE FROM kqgl_fsgz WHERE `类别名称`='迟到'");
  db.rule("迟到", "N=1 AND purge_punches()=0", "减", "N*2");
  before = db.tables_and_checksums();
  db.exec("START TRANSACTION");
  db.exec("INSERT INTO kqgl_qqfs (`全勤分数`) VALUES ('7')");
  EXPECT_EQ(score("E1"), "");
  EXPECT_EQ(db.value("SELECT @@in_transaction"), "1");
  EXPECT_EQ(db.value("SELECT COUNT(*) FROM kqgl_sxb"), "2");
  EXPECT_EQ(db.value("SELECT COUNT(*) FROM kqgl_qqfs"), "2");
  db.exec("ROLLBACK");
  db.exec("DELETE FROM kqgl_fsgz WHERE `类别名称`='迟到'");
  db.rule("迟到", "N>0", "减", "N*2");
  db.exec("SET autocommit=0");
  EXPECT_EQ(score("E1"), "");
  db.exec("ROLLBACK");
  db.exec("SET autocommit=1");
  EXPECT_EQ(score("E1"), week_score);
  before = db.tables_and_checksums();
}

// A rule that would run for long is ended by the server after the time limit: the run answers "",
// also where the stopped statement still sends a row (BENCHMARK() then reads 0, without an error).
TEST_F(HostileInputTest, RulesEndAfterTheTimeLimit) {
  const struct {
    const char* condition;
    const char* amount;
  } cases[] = {
      {"SLEEP(100)=0", "N*2"},
      {"N>0", "BENCHMARK(10000000000,md5('x'))"},
      {"BENCHMARK(10000000000,md5('x'))=0", "N*2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.condition + std::string(" / ") + c.amount);
    db.exec("DELETE FROM kqgl_fsgz WHERE `类别名称`='迟到'");
    db.rule("迟到", c.condition, "减", c.amount);
    before = db.tables_and_checksums();
    const std::time_t start = std::time(nullptr);
    EXPECT_EQ(score("E1"), "");
    EXPECT_LT(std::time(nullptr) - start, rule_time_limit_seconds + 5);
  }
}

// A rule statement that yields no result set (its value stored in a variable or a file) has no
// value: the run answers "", never an amount of 0, the second time too.
TEST_F(HostileInputTest, RuleStatementsWithoutAResultSetAreRefused) {
  const std::string file = std::string(std::getenv("KQ_TEST_DB_DIR")) + "/files/rule-" + std::to_string(getpid());
  const struct {
    std::string condition, amount;
  } cases[] = {
      {"N>0", "N*2 as a into @v -- "},
      {"N>0 into @v -- ", "N*2"},
      {"N>0", "N*2 as a into outfile '" + file + "' -- "},
      {"N>0", "N*2 as a into outfile '" + file + "' -- "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.condition + " / " + c.amount);
    db.exec("DELETE FROM kqgl_fsgz WHERE `类别名称`='迟到'");
    db.rule("迟到", c.condition, "减", c.amount);
    before = db.tables_and_checksums();
    EXPECT_EQ(score("E1"), "");
  }
}

// The process's peak resident memory, in KiB.
long peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A rule of many long rows is read a row at a time and the rest dropped: the peak memory stays
// within a few MiB of a normal run, and the stopped statement answers "".
TEST_F(HostileInputTest, RulesOfManyRowsAreNotStored) {
  EXPECT_EQ(score("E1"), week_score);
  const long normal = peak_kib();
  db.exec("DELETE FROM kqgl_fsgz WHERE `类别名称`='迟到'");
  db.rule("迟到", "N>0", "减", "1 as a union all select repeat('x',1000000) from seq_1_to_100000000 -- ");
  before = db.tables_and_checksums();
  EXPECT_EQ(score("E1"), "");
  EXPECT_LT(peak_kib() - normal, 8 * 1024);
}

}  // namespace
}  // namespace kq::test
