// Putting a count into a rule expression (only a capital N that stands as a word of its own), and
// the statement that evaluates it on each kind of server.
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

TEST(RuleExpression, ServerVersionTexts) {
  const struct {
    const char* text;
    bool mariadb;
    unsigned long number;
  } cases[] = {
      {"10.11.19-MariaDB-0+deb12u1", true, 101119},
      {"5.5.5-10.3.39-MariaDB-log", true, 100339},
      {"11.4.2-MariaDB", true, 110402},
      {"10.1.2-MariaDB", true, 100102},
      {"8.0.36", false, 80036},
      {"5.7.44-log", false, 50744},
      {"5.5.5", false, 50505},
      {"8", false, 80000},
      {"", false, 0},
      {"garbage", false, 0},
  };
  for (const auto& c : cases) {
    const ServerVersion server = parse_server_version(c.text);
    EXPECT_EQ(server.mariadb, c.mariadb) << c.text;
    EXPECT_EQ(server.number, c.number) << c.text;
  }
}

TEST(RuleExpression, EvaluationStatementOfEachServer) {
  const struct {
    ServerVersion server;
    const char* expected;
  } cases[] = {
      {{true, 101119},
       "SET STATEMENT tx_read_only=if(@@in_transaction,'refused','ON'), max_statement_time=5 FOR select 4>3 as "
       "'是否成立'"},
      {{true, 100300},
       "SET STATEMENT tx_read_only=if(@@in_transaction,'refused','ON'), max_statement_time=5 FOR select 4>3 as "
       "'是否成立'"},
      {{true, 100299}, "SET STATEMENT tx_read_only=1, max_statement_time=5 FOR select 4>3 as '是否成立'"},
      {{true, 100102}, "SET STATEMENT tx_read_only=1, max_statement_time=5 FOR select 4>3 as '是否成立'"},
      {{true, 100101}, "select 4>3 as '是否成立'"},
      {{false, 80036}, "select /*+ MAX_EXECUTION_TIME(5000) */ 4>3 as '是否成立'"},
      {{false, 50708}, "select /*+ MAX_EXECUTION_TIME(5000) */ 4>3 as '是否成立'"},
      {{false, 50707}, "select 4>3 as '是否成立'"},
      {{false, 0}, "select 4>3 as '是否成立'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(evaluation_statement(c.server, "4>3", "是否成立"), c.expected) << c.server.number;
  }
}

}  // namespace
}  // namespace kq
