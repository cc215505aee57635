/*
 * Builds the SQL text of the month snapshot. The set statements come in two shapes: a union of one
 * branch per employee, whose column k leads back to the caller's list, and a single select over an
 * in-list, which returns the stored id instead. Values arrive as finished literals and are pasted
 * in unchanged, so quoting and escaping must be done before the call. An empty employee list gives
 * an empty string from the union builders, but "in ()" from the in-list ones, which the server
 * cannot parse, so those need at least one id.
 */
#include "report/snapshot_statements.h"

#include <string_view>

#include "data/number.h"
#include "data/schema.h"
#include "data/server_version.h"
#include "data/text.h"
#include "scoring/rule_expression.h"
#include "scoring/statements.h"

namespace kq::report {
namespace {

// "select " with the module's time limit for rule expressions, in the form the server offers;
// read-only the snapshot is already.
std::string limited_select(MYSQL* connection) {
  // The two servers differ in syntax and in unit: MariaDB's max_statement_time counts seconds,
  // MySQL's MAX_EXECUTION_TIME hint milliseconds, hence the factor 1000 below. A server older than
  // both bounds gets a plain select without a limit.
  const ServerVersion server = server_version(connection);
  if (server.mariadb && server.number >= 100102) {
    return join({"SET STATEMENT max_statement_time=", integer_to_text(rule_time_limit_seconds), " FOR select "});
  }
  if (!server.mariadb && server.number >= 50708) {
    return join({"select /*+ MAX_EXECUTION_TIME(", integer_to_text(rule_time_limit_seconds * 1000), ") */ "});
  }
  return "select ";
}

std::string tag(std::size_t number) { return integer_to_text(static_cast<int32_t>(number)); }

void append_union(std::string& statement, const std::string& branch) {
  // "union all" rather than "union", which would merge equal rows: an employee's two identical
  // rows must both arrive where rows are counted.
  if (!statement.empty()) statement += " union all ";
  statement += branch;
}

// (`打卡时间` like '2007-01-%' or …)
std::string any_pattern(const std::vector<std::string>& pattern_literals) {
  // Needs at least one pattern, since the opening parenthesis is written with the first; an empty
  // list would leave a lone ")".
  std::string months;
  for (const std::string& pattern : pattern_literals) {
    months += join({months.empty() ? "(`" : " or `", schema::punch_time, "` like ", pattern});
  }
  return months + ")";
}

// Both ends belong to the window, as "between" includes its bounds.
std::string between(const PunchWindow& window) {
  return join({"`", schema::punch_time, "` between ", window.from, " and ", window.until});
}

// The window bits of a punch when each window ends before the next begins: only the window
// before whose successor the punch lies can hold it ("case when t < from1 then (t in window 0)
// when t < from2 then (t in window 1) << 1 … else (t in the last) << n end").
std::string window_chain(const std::vector<PunchWindow>& windows) {
  // Needs two windows or more, because a "case" without any "when" does not parse. A punch in the
  // gap between windows 0 and 1 lies before from1, fails the test of window 0 and yields 0. A NULL
  // punch time passes no "when" and reaches the "else", where "is true" makes it 0 as well.
  std::string chain = "case";
  for (std::size_t w = 0; w + 1 < windows.size(); ++w) {
    chain += join({" when `", schema::punch_time, "` < ", windows[w + 1].from, " then ((", between(windows[w]),
                   ") is true) << ", tag(w)});
  }
  return join({chain, " else ((", between(windows.back()), ") is true) << ", tag(windows.size() - 1), " end"});
}

std::string listed(const std::vector<std::string>& literals) {
  std::string list;
  for (const std::string& literal : literals) {
    if (!list.empty()) list += ",";
    list += literal;
  }
  return list;
}

}  // namespace

std::vector<std::string> snapshot_start() {
  // The order matters: SET TRANSACTION without a scope applies only to the next transaction, so it
  // must run right before the start, on the same connection. The server honours CONSISTENT
  // SNAPSHOT under this isolation level, and takes the view at the start rather than at the first
  // read.
  return {"SET TRANSACTION ISOLATION LEVEL REPEATABLE READ", "START TRANSACTION WITH CONSISTENT SNAPSHOT, READ ONLY"};
}

std::string evaluation_of_one(MYSQL* connection, const std::pair<std::string, std::string>& expression) {
  // The pair holds the expression and then its column alias.
  return join({limited_select(connection), expression.first, " as '", expression.second, "'"});
}

std::string evaluation_of_many(MYSQL* connection, const std::vector<std::pair<std::string, std::string>>& expressions) {
  std::string statement = limited_select(connection);
  for (std::size_t i = 0; i < expressions.size(); ++i) {
    // The parentheses hold each expression to one column, so that a comma inside it cannot shift
    // the columns after it. One expression that the server refuses fails the whole select, and
    // with it the answers of the others.
    statement += join({i == 0 ? "(" : ", (", expressions[i].first, ") as `c", tag(i), "`"});
  }
  return statement;
}

std::string exemption_rows(const std::vector<std::string>& employee_literals) {
  std::string statement;
  for (std::size_t k = 0; k < employee_literals.size(); ++k) {
    // k is the literal's place in the list. An employee with two rows appears twice, one with none
    // not at all.
    append_union(statement, join({"select ", tag(k), " as k from ", schema::exempt, " where `", schema::exempt_employee,
                                  "`=", employee_literals[k]}));
  }
  return statement;
}

std::string assignments(const std::vector<std::string>& employee_literals) {
  std::string statement;
  for (std::size_t k = 0; k < employee_literals.size(); ++k) {
    append_union(statement, join({"select ", tag(k), " as k, `", schema::assignment_shift, "` from ",
                                  schema::assignments, " where `", schema::assignment_employee, "`=",
                                  employee_literals[k]}));
  }
  return statement;
}

std::string period_punches(const std::vector<std::string>& employee_literals,
                           const std::vector<std::string>& pattern_literals) {
  std::string statement;
  for (std::size_t k = 0; k < employee_literals.size(); ++k) {
    append_union(statement, join({"select ", tag(k), " as k, `", schema::punch_time, "`, `", schema::punch_shift,
                                  "` from ", schema::punches, " where `", schema::punch_employee, "`=",
                                  employee_literals[k], " and ", any_pattern(pattern_literals)}));
  }
  return statement;
}

std::string listed_punches(const std::vector<std::string>& id_literals, const std::vector<std::string>& pattern_literals,
                           const std::vector<std::string>& category_literals, const std::vector<PunchWindow>& windows,
                           const PunchWindow& whole, bool apart) {
  // Without patterns the constant 0 stands in as a false condition: the walked bit stays 0 and the
  // row choice rests on the span alone.
  const std::string in_months = pattern_literals.empty() ? "0" : any_pattern(pattern_literals);
  const PunchFlags flags{windows.size(), category_literals.size()};
  // Each column's terms, each term a condition's bit in place; "is true" keeps a NULL condition
  // from hiding the others' bits.
  std::vector<std::string> columns(flags.columns());
  // Places a value at its bit, counted across all columns. With 5 windows and 58 categories there
  // are 64 bits, so two columns, and the last category's bit 63 becomes bit 0 of f1.
  const auto add = [&columns](std::size_t bit, const std::string& value) {
    std::string& column = columns[bit / PunchFlags::bits_per_column];
    const std::size_t shift = bit % PunchFlags::bits_per_column;
    column += join({column.empty() ? "" : " | ", "(", value, ")", shift == 0 ? "" : " << " + tag(shift)});
  };
  const auto bit_of = [](const std::string& condition) { return join({"(", condition, ") is true"}); };
  add(PunchFlags::walked_bit(), bit_of(in_months));
  // The chain is one value carrying the bits of all windows, so it can be used only while the last
  // window's bit still fits the first column. Its own shift counts from window 0 and add() moves
  // it past the walked bit: window 2 is shifted by 2, then by 1, which is window_bit(2) = 3.
  if (apart && windows.size() > 1 && flags.window_bit(windows.size() - 1) < PunchFlags::bits_per_column) {
    add(flags.window_bit(0), window_chain(windows));
  } else {
    // Each window is tested by itself here, so a punch in two overlapping windows gets both bits.
    for (std::size_t w = 0; w < windows.size(); ++w) add(flags.window_bit(w), bit_of(between(windows[w])));
  }
  for (std::size_t c = 0; c < category_literals.size(); ++c) {
    add(flags.category_bit(c), bit_of(join({"`", schema::punch_category, "`=", category_literals[c]})));
  }
  std::string statement = join({"select `", schema::punch_employee, "`, `", schema::punch_time, "`, `", schema::punch_shift,
                                "`, `", schema::punch_category, "`"});
  // Bits are handed out without gaps, so no column's text is empty here.
  for (std::size_t i = 0; i < columns.size(); ++i) statement += join({", (", columns[i], ") as f", tag(i)});
  // The span first: most rows lie in it, and then the patterns are not tested.
  return statement + join({" from ", schema::punches, " where `", schema::punch_employee, "` in (", listed(id_literals),
                           ") and ((", between(whole), ") or ", in_months, ")"});
}

std::string id_collations() {
  const auto collation = [](const char* table, const char* column) {
    // The collation belongs to the column, so one row is enough, and more than one would make the
    // scalar subquery fail.
    return join({"(select collation(`", column, "`) from ", table, " limit 1)"});
  };
  return join({"select ", collation(schema::exempt, schema::exempt_employee), ", ",
               collation(schema::assignments, schema::assignment_employee), ", ",
               collation(schema::punches, schema::punch_employee)});
}

std::string listed_exemptions(const std::vector<std::string>& id_literals) {
  // An in-list does not show which literal a row matched, so the stored id is selected for the
  // caller to match.
  return join({"select `", schema::exempt_employee, "` from ", schema::exempt, " where `", schema::exempt_employee,
               "` in (", listed(id_literals), ")"});
}

std::string listed_assignments(const std::vector<std::string>& id_literals) {
  return join({"select `", schema::assignment_employee, "`, `", schema::assignment_shift, "` from ", schema::assignments,
               " where `", schema::assignment_employee, "` in (", listed(id_literals), ")"});
}

std::string category_punches(const std::vector<std::string>& employee_literals,
                             const std::vector<std::string>& category_literals, const std::string& from_literal,
                             const std::string& until_literal) {
  std::string statement;
  for (std::size_t k = 0; k < employee_literals.size(); ++k) {
    for (std::size_t c = 0; c < category_literals.size(); ++c) {
      // The cut below relies on this text starting with exactly "select *" and naming the table
      // without an alias. The star has to be qualified because the server does not accept a bare
      // one after other columns. Three employees and four categories make twelve branches.
      const std::string module_statement =
          statements::category_punches(category_literals[c], employee_literals[k], from_literal, until_literal);
      // "select * from kqgl_sxb where …" with the two tags before the table's columns.
      append_union(statement, join({"select ", tag(k), " as k, ", tag(c), " as c, ", schema::punches, ".*",
                                    std::string_view(module_statement).substr(std::string_view("select *").size())}));
    }
  }
  return statement;
}

}  // namespace kq::report
