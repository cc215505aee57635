// Every kind of statement that a scoring run sends, told apart by its text, and a small week
// that makes a run send each of them.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "tests/support/test_database.h"

namespace kq::test {

struct StatementKind {
  const char* name;
  std::function<bool(std::string_view)> chosen;
};

std::vector<StatementKind> statement_kinds();
const StatementKind& statement_kind(std::string_view name);

// E1 in the first week of January 2007: a holiday, a late punch, missing punches and rules that
// take something off for each. Scored from 2007-01-01 to 2007-01-07 it answers week_score.
void week_with_every_statement(const TestDatabase& db);
inline constexpr char week_score[] = "92";

}  // namespace kq::test
