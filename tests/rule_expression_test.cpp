// Putting a count into a rule expression: only a capital N that stands as a word of its own.
#include <gtest/gtest.h>

#include "scoring/rule_expression.h"

namespace kq {
namespace {

TEST(RuleExpression, ReplacesStandaloneCapitalN) {
  const struct {
    const char* expression;
    int32_t count;
    const char* expected;
  } cases[] = {
      {"N", 1, "1"},
      {"N>0", 0, "0>0"},
      {"N>=3 AND N<5", 4, "4>=3 AND 4<5"},
      {"N>=3 and N<5", 4, "4>=3 and 4<5"},
      {"CASE WHEN N>2 THEN 5 ELSE 0 END", 3, "CASE WHEN 3>2 THEN 5 ELSE 0 END"},
      {"N*2+(N)", -3, "-3*2+(-3)"},
      {"IF(N IN (1,2),N,NULL)", 2, "IF(2 IN (1,2),2,NULL)"},
      {"NN+N_1+N1+xN", 7, "NN+N_1+N1+xN"},
      {"n+N", 5, "n+5"},
      {"'N' = N", 1, "'N' = 1"},
      {"\"N\" = `N` OR N", 2, "\"N\" = `N` OR 2"},
      {"'it''s N' <> N", 1, "'it''s N' <> 1"},
      {"'a\\'N' <> N", 1, "'a\\'N' <> 1"},
      {"'unclosed N", 1, "'unclosed N"},
      {"上N", 9, "上9"},
      {"\xc5N+N", 6, "\xc5N+6"},  // 0xC5 0x4E is one GBK character, not an N
      {"", 1, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(put_count_in(c.expression, c.count), c.expected) << c.expression;
}

}  // namespace
}  // namespace kq
