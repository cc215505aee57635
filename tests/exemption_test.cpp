// The exemption check on a real connection: matched by the server, literally, whatever the id holds.
#include <gtest/gtest.h>

#include "tests/support/host_trace.h"
#include "tests/support/module.h"
#include "tests/support/test_database.h"

namespace kq::test {
namespace {

// GoogleTest builds a new fixture for each test, so listed ids do not carry over, and the
// null-operator test gets a module object that has not scored.
class ExemptionTest : public ::testing::Test {
 protected:
  TestDatabase db;
  Module module;
};

TEST_F(ExemptionTest, ListedOnceOrTwiceIsExemptAndUnlistedIsNot) {
  EXPECT_EQ(module.is_exempt("E1", db.handle()), 0);
  db.exempt("E1");
  EXPECT_EQ(module.is_exempt("E1", db.handle()), 1);
  // A second row for the same id must still answer 1, not the row count of 2.
  db.exempt("E1");
  EXPECT_EQ(module.is_exempt("E1", db.handle()), 1);
  EXPECT_EQ(module.is_exempt("E2", db.handle()), 0);
  EXPECT_EQ(module.is_exempt("", db.handle()), 0);
  db.exempt("");
  EXPECT_EQ(module.is_exempt("", db.handle()), 1);
}

TEST_F(ExemptionTest, IdsThatHoldQuotesBackslashesOrGbkTrailBytesAreMatchedLiterally) {
  // 0xD7 0x5C is one GBK character whose second byte is a backslash.
  const std::string payloads[] = {
      "O'Brien",
      "x' OR '1'='1",
      "a\\",
      "\\' OR 1=1 -- ",
      "\xd7\x5c' OR 1=1; DROP TABLE kqgl_sxb; -- ",
      "\xd7\x5c",
      "'; DROP TABLE kqgl_sxb; SELECT '",
  };
  // With a row present, an id that broke out of its quotes into OR 1=1 would match it and answer 1
  // where 0 is expected; an empty table would hide that.
  db.exempt("someone");
  for (const std::string& id : payloads) {
    EXPECT_EQ(module.is_exempt(id.c_str(), db.handle()), 0) << id;
    db.exempt(id);
    EXPECT_EQ(module.is_exempt(id.c_str(), db.handle()), 1) << id;
  }
  // Both are only the start of ids listed above, so a match on a prefix would show here.
  EXPECT_EQ(module.is_exempt("O'", db.handle()), 0);
  EXPECT_EQ(module.is_exempt("\xd7", db.handle()), 0);
  EXPECT_EQ(db.value("select count(*) from information_schema.tables where table_schema=database()"), "8");
}

TEST_F(ExemptionTest, OneReportAndOneCountPerCheck) {
  HostTrace trace;
  module.is_exempt("E'1", db.handle());
  // The scoring run leaves OP9 as the operator that the next check reports; clearing the trace
  // then leaves just the second check's two calls.
  module.score(0, "X", "OP9", 0, 0);
  trace.clear();
  module.is_exempt("E'1", db.handle());
  EXPECT_EQ(trace.calls(), (std::vector<std::string>{report("002", "OP9"),
                                                     count_call("select * from kqgl_mqry where `免签人员编号`='E\\'1'")}));
}

TEST_F(ExemptionTest, BeforeAnyScoringRunTheReportCarriesANullOperator) {
  HostTrace trace;
  module.is_exempt("E1", db.handle());
  ASSERT_EQ(trace.calls().size(), 2u);
  EXPECT_EQ(trace.calls()[0], report("002", nullptr));
}

}  // namespace
}  // namespace kq::test
