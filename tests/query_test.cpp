// Query access on a host connection: walks, lookups beside an open result, reads and literals.
#include <gtest/gtest.h>

#include "data/host_services.h"
#include "data/query.h"
#include "tests/support/test_database.h"

namespace kq {
namespace {

// Runs the query layer against a live test database that each test gets afresh through the
// fixture. A test fills tables through the database helper, then reads them back by one of two
// routes: a result set from a statement on the resolved connection, or a one-shot lookup that
// takes the integer handle. Both routes are checked on failure as well as success, since a refused
// statement has to leave the connection usable for the next one.
class QueryTest : public ::testing::Test {
 protected:
  test::TestDatabase db;
  MYSQL* connection() { return kq::resolve_connection(db.handle()); }
};

TEST_F(QueryTest, HandleResolvesToTheHostsConnection) {
  EXPECT_EQ(connection(), db.connection());
  EXPECT_EQ(kq::resolve_connection(db.handle() + 1000), nullptr);
  EXPECT_FALSE(query(kq::resolve_connection(db.handle() + 1000), "select 1"));
}

TEST_F(QueryTest, WalksRowsInServerOrderWhileLookupsRunOnTheSameConnection) {
  db.shift("S1", "23456", "1,8时");
  for (const char* time : {"2007-01-02 08:00:00", "2007-01-03 08:05:00", "2007-01-04 07:55:00"}) {
    db.punch("E1", time, "S1", "1");
  }
  // MySQL refuses a new statement while an unbuffered result still has rows to fetch, so the
  // lookups inside the loop succeed only if this result no longer occupies the connection.
  const std::optional<ResultSet> rows = query(connection(), "select * from kqgl_sxb order by `打卡时间`");
  ASSERT_TRUE(rows);
  std::vector<std::string> seen;
  for (const ResultRow& row : *rows) {
    seen.push_back(row.text("打卡时间"));
    EXPECT_EQ(kq::single_value(db.handle(), "select * from kqgl_bx where `id`='S1'", "班型内容"), "1,8时");
    EXPECT_EQ(kq::count_records(db.handle(), "select * from kqgl_sxb"), 3);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"2007-01-02 08:00:00", "2007-01-03 08:05:00", "2007-01-04 07:55:00"}));
  // Iteration consumes the result, so a second begin() does not rewind to the first row.
  EXPECT_TRUE(rows->begin() == rows->end());  // read once: past the last row
}

TEST_F(QueryTest, WalkOverAnEmptyTableReadsNothing) {
  const std::optional<ResultSet> rows = query(connection(), "select * from kqgl_fsgz where `类别名称`='迟到'");
  ASSERT_TRUE(rows);
  EXPECT_TRUE(rows->begin() == rows->end());
  // With no rows, first_row() still returns a row that can be read, and its reads fall back to ""
  // and 0.
  EXPECT_EQ(rows->first_row().text("符号表达式"), "");
  EXPECT_EQ(rows->first_row().integer("符号表达式"), 0);
}

TEST_F(QueryTest, EvaluationStatementsReadIntegers) {
  const struct {
    const char* expression;
    // Conversion truncates toward zero (-2.9 gives -2), takes leading digits ('12x' gives 12),
    // turns NULL and non-numeric text into 0, and clamps 99999999999 to INT32_MAX instead of
    // wrapping.
    int32_t value;
  } cases[] = {{"1", 1}, {"0", 0}, {"3>2", 1}, {"2.9", 2}, {"-2.9", -2}, {"NULL", 0}, {"'abc'", 0},
               {"'12x'", 12}, {"99999999999", INT32_MAX}, {"CASE WHEN 4>2 THEN 5 ELSE 0 END", 5}};
  for (const auto& c : cases) {
    const std::optional<ResultSet> result = query(connection(), std::string("select ") + c.expression + " as '是否成立'");
    ASSERT_TRUE(result) << c.expression;
    const ResultRow row = result->first_row();
    EXPECT_EQ(row.integer("是否成立"), c.value) << c.expression;
    EXPECT_EQ(row.integer("no such column"), 0);
  }
}

TEST_F(QueryTest, RefusedStatementTakesNoResult) {
  EXPECT_FALSE(query(connection(), "select 4>=3 A4D 4<5 as '是否成立'"));
  // A syntax error must stay distinguishable from a dropped connection, as both leave the optional
  // empty.
  EXPECT_FALSE(connection_lost(connection()));
  // Two statements in one string are refused as a whole; the table count below would fall to 7 had
  // the drop run.
  EXPECT_FALSE(query(connection(), "select 1; drop table kqgl_sxb"));
  const std::optional<ResultSet> accepted = query(connection(), "select 1 as x");
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->first_row().integer("x"), 1);
  EXPECT_EQ(db.value("select count(*) from information_schema.tables where table_schema=database()"), "8");
}

TEST_F(QueryTest, LiteralsAreComparedByTheServerAsTheWholeValue) {
  // Besides quotes and backslashes, two values put the byte 0x5c after a high byte, as double-byte
  // encodings such as GBK can; escaping that ignores the character set could let the following
  // quote end the literal early.
  const std::string values[] = {"O'Brien", "a\\", "\\'", "''", "tab\there", "line\nbreak", "\xd7\x5c'", "\x95\x5c", ""};
  for (const std::string& value : values) {
    const std::optional<ResultSet> result = query(connection(), "select " + string_literal(connection(), value) + " as v");
    ASSERT_TRUE(result) << value;
    EXPECT_EQ(result->first_row().text("v"), value);
  }
  db.exempt("O'Brien");
  EXPECT_EQ(kq::count_records(db.handle(), "select * from kqgl_mqry where `免签人员编号`=" +
                                                 string_literal(connection(), "O'Brien")),
            1);
  EXPECT_EQ(kq::count_records(db.handle(), "select * from kqgl_mqry where `免签人员编号`=" +
                                                 string_literal(connection(), "O'")),
            0);
  // Without a connection the literal is the bare keyword NULL, and in SQL an equality with NULL
  // matches no row.
  EXPECT_EQ(string_literal(nullptr, "x"), "NULL");
}

// What the host programs read rows with: NULL kept apart from "", a value's bytes whole (NUL
// too), columns by position and by name, and a statement that selects nothing has no result.
TEST_F(QueryTest, FieldsKeepNullApartAndHoldEveryByte) {
  const std::optional<ResultSet> result =
      query(connection(), "select NULL as a, '' as b, concat('x', char(0), 'y') as c union all select 1, 2, 3");
  ASSERT_TRUE(result && result->has_result());
  EXPECT_EQ(result->column_names(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(result->row_count(), 2u);
  const ResultRow first = result->first_row();
  EXPECT_EQ(first.size(), 3u);
  // The cast keeps a plain 0 from being taken as a null pointer constant.
  EXPECT_EQ(first.field(std::size_t{0}), std::nullopt);
  EXPECT_EQ(first.field(1), std::optional<std::string_view>(""));
  // The explicit length is needed because a view built from the literal alone would stop at the
  // NUL and hold just "x".
  EXPECT_EQ(first.field(2), std::optional<std::string_view>(std::string_view("x\0y", 3)));
  EXPECT_EQ(first.field("c"), first.field(2));
  // A position past the last column and an unknown name both read as nullopt, the same as a stored
  // NULL.
  EXPECT_EQ(first.field(3), std::nullopt);
  EXPECT_EQ(first.field("d"), std::nullopt);
  EXPECT_EQ(first.text("c"), std::string("x\0y", 3));

  // The optional is engaged because the statement succeeded; has_result() is what tells this from
  // a select.
  const std::optional<ResultSet> nothing = query(connection(), "set @kq_unused = 1");
  ASSERT_TRUE(nothing);
  EXPECT_FALSE(nothing->has_result());
  EXPECT_EQ(nothing->row_count(), 0u);
  EXPECT_EQ(nothing->first_row().size(), 0u);
  EXPECT_EQ(nothing->first_row().field(std::size_t{0}), std::nullopt);
}

TEST_F(QueryTest, LookupsAnswerNothingOnMissingRowsColumnsAndErrors) {
  // The row has to exist so that the second lookup fails on its column name alone.
  db.shift("S1", "", "x");
  EXPECT_EQ(kq::single_value(db.handle(), "select * from kqgl_bx where `id`='none'", "班型内容"), "");
  EXPECT_EQ(kq::single_value(db.handle(), "select * from kqgl_bx", "no such column"), "");
  EXPECT_EQ(kq::single_value(db.handle(), "select NULL as v", "v"), "");
  EXPECT_EQ(kq::single_value(db.handle(), "select broken(", "v"), "");
  EXPECT_EQ(kq::count_records(db.handle(), "select broken("), 0);
  EXPECT_EQ(kq::count_records(db.handle() + 1000, "select 1"), 0);
}

}  // namespace
}  // namespace kq
