/*
 * Names the statements of a scoring run and pairs each name with a predicate on the statement's
 * text, in the form that arm_statement_fault takes. The predicates compare bytes exactly, so a
 * change in a query's wording, case or spacing needs the same change here.
 */
#include "tests/support/run_statements.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace kq::test {
namespace {

// The lambda keeps its own copy of the text, so it may outlive the argument. A statement shorter
// than the prefix simply compares unequal.
std::function<bool(std::string_view)> starting(std::string start) {
  return [start](std::string_view s) { return s.substr(0, start.size()) == start; };
}

// The host library may send a count in place of the select it was given.
std::function<bool(std::string_view)> containing(std::string part) {
  return [part](std::string_view s) { return s.find(part) != std::string_view::npos; };
}

// The size test comes first because the unsigned subtraction would wrap on a short statement and
// make substr throw.
std::function<bool(std::string_view)> ending(std::string end) {
  return [end](std::string_view s) { return s.size() >= end.size() && s.substr(s.size() - end.size()) == end; };
}

}  // namespace

std::vector<StatementKind> statement_kinds() {
  return {
      {"holidays", starting("select * from kqgl_xxrq")},
      {"exemption", containing(" from kqgl_mqry where ")},
      {"a day's punches", starting("select * from kqgl_sxb where `打卡时间` like")},
      {"assignment", starting("select * from kqgl_pdyy")},
      {"shift", starting("select * from kqgl_bx ")},
      {"categories", starting("select * from personmanage_sort where `分类项`")},
      {"punches of a category", starting("select * from kqgl_sxb where `班型类别`")},
      {"category remark", starting("select * from personmanage_sort where `类别编号`")},
      {"full score", starting("select * from kqgl_qqfs")},
      {"rules", starting("select * from kqgl_fsgz")},
      {"evaluation", ending(" as '是否成立'")},
      {"amount", ending(" as '迟到'")},
  };
}

// The list is built once and lives until the process ends, so the returned reference stays valid.
const StatementKind& statement_kind(std::string_view name) {
  static const std::vector<StatementKind> kinds = statement_kinds();
  const auto found = std::find_if(kinds.begin(), kinds.end(), [name](const StatementKind& k) { return k.name == name; });
  if (found == kinds.end()) throw std::invalid_argument("no such statement kind");
  return *found;
}

// Late once (2 off) and six punches missing (6 off): 92.
void week_with_every_statement(const TestDatabase& db) {
  // 2007-01-01 is a Monday, so the holiday leaves four workdays with two punches each: 8 due, 2
  // made, 6 missing. 08:45 is late for 08:30, hence 100 - 1*2 - 6 = 92.
  db.holiday("2007-01-01", "2007-01-01");
  db.shift("S1", "23456", "1,8时30分:2,17时30分");
  db.category("1", "上班");
  db.category("2", "下班");
  db.assign("E1", "S1");
  db.punch("E1", "2007-01-02 08:45:00", "S1", "1");
  db.punch("E1", "2007-01-02 17:40:00", "S1", "2");
  db.full_score("100");
  db.rule("迟到", "N>0", "减", "N*2");
  db.rule("未打卡", "N>0", "减", "N");
}

}  // namespace kq::test
