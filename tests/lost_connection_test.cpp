// A connection lost at any statement of a run, the host's lookups included, ends the run with ""
// and claims nothing of the employee: the connection is killed from a second connection just
// before the statement is sent. The next run on a new connection answers as before.
#include <gtest/gtest.h>
#include <mysql.h>

#include <string>

#include "tests/support/module.h"
#include "tests/support/run_statements.h"
#include "tests/support/statement_fault.h"
#include "tests/support/test_database.h"

namespace kq::test {
namespace {

void kill_from_a_second_connection(MYSQL* victim) {
  const std::string kill = "KILL CONNECTION " + std::to_string(mysql_thread_id(victim));
  mysql_query(connect_to_test_server().get(), kill.c_str());
}

class LostConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override { week_with_every_statement(db); }
  void TearDown() override { disarm_statement_fault(); }

  std::string score() {
    const char* answer = module.score(db.handle(), "E1", "OP", datetime("2007-01-01"), datetime("2007-01-07"));
    return answer == nullptr ? "<null>" : answer;
  }

  TestDatabase db;
  Module module;
};

TEST_F(LostConnectionTest, KilledAtEachKindOfStatement) {
  ASSERT_EQ(score(), week_score);
  for (const StatementKind& kind : statement_kinds()) {
    SCOPED_TRACE(kind.name);
    arm_statement_fault(kind.chosen, kill_from_a_second_connection);
    EXPECT_EQ(score(), "");
    EXPECT_TRUE(statement_fault_fired());
    disarm_statement_fault();
    db.reconnect();
    EXPECT_EQ(score(), week_score);
  }
}

// The exemption lookup of an exempt employee that fails answers "", not "免签人员".
TEST_F(LostConnectionTest, KilledAtTheExemptionOfAnExemptEmployee) {
  db.exempt("E1");
  ASSERT_EQ(score(), "免签人员");
  arm_statement_fault(statement_kind("exemption").chosen, kill_from_a_second_connection);
  EXPECT_EQ(score(), "");
  db.reconnect();
  EXPECT_EQ(score(), "免签人员");
}

}  // namespace
}  // namespace kq::test
