// The server stopped in the middle of a run: the run answers "", the process goes on, and once the
// server is back a run on a new connection answers normally. This test has a server of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/module.h"
#include "tests/support/run_statements.h"
#include "tests/support/statement_fault.h"
#include "tests/support/test_database.h"

namespace kq::test {
namespace {

// The test's server, stopped or started afresh (a new, empty server) by the tests' server program.
void run_server_script(const char* command) {
  const std::string line =
      std::string(KQ_TEST_SERVER) + " " + command + " " + std::getenv("KQ_TEST_DB_DIR") + " > /dev/null 2>&1";
  ASSERT_EQ(std::system(line.c_str()), 0) << line;
}

std::string score(Module& module, const TestDatabase& db) {
  const char* answer = module.score(db.handle(), "E1", "OP", datetime("2007-01-01"), datetime("2007-01-07"));
  return answer == nullptr ? "<null>" : answer;
}

TEST(ServerStopTest, StoppedBeforeEachOfSomeStatements) {
  Module module;
  for (const char* kind : {"holidays", "a day's punches", "punches of a category", "evaluation"}) {
    SCOPED_TRACE(kind);
    {
      TestDatabase db;
      week_with_every_statement(db);
      arm_statement_fault(statement_kind(kind).chosen, [](MYSQL*) { run_server_script("stop"); });
      EXPECT_EQ(score(module, db), "");
      EXPECT_TRUE(statement_fault_fired());
      disarm_statement_fault();
      run_server_script("start");
    }
    TestDatabase fresh;
    week_with_every_statement(fresh);
    EXPECT_EQ(score(module, fresh), week_score);
  }
}

}  // namespace
}  // namespace kq::test
