// Many runs in one process: every answer stays the same and the resident memory stays flat.
#include <gtest/gtest.h>

#include <cstdio>

#include "host/resident_memory.h"
#include "tests/support/module.h"
#include "tests/support/run_statements.h"
#include "tests/support/test_database.h"

namespace kq::test {
namespace {

constexpr bool sanitized =
#if defined(__SANITIZE_ADDRESS__)
    true;
#else
    false;
#endif

TEST(LongRunTest, TenThousandRunsKeepTheirAnswerAndTheirMemory) {
  TestDatabase db;
  week_with_every_statement(db);
  Module module;
  long after_warm_up = 0;
  int differing = 0;
  for (int run = 1; run <= 10000; ++run) {
    const char* answer = module.score(db.handle(), "E1", "OP", datetime("2007-01-01"), datetime("2007-01-07"));
    if (answer == nullptr || std::string(answer) != week_score) ++differing;
    if (run == 1000) after_warm_up = resident_kib();
  }
  EXPECT_EQ(differing, 0);
  const double growth = 100.0 * static_cast<double>(resident_kib() - after_warm_up) / static_cast<double>(after_warm_up);
  RecordProperty("rss_growth_pct", std::to_string(growth));
  std::printf("resident %.2f MiB after 1,000 runs, growth to 10,000 runs %.3f %%\n",
              static_cast<double>(after_warm_up) / 1024, growth);
  // The sanitizers' own quarantine grows with every allocation; their build checks for leaks instead.
  if (!sanitized) {
    EXPECT_LT(growth, 1.0);
  }
}

}  // namespace
}  // namespace kq::test
