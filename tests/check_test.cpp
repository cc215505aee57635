// kq035 check: a demo database with one fault planted gives that fault's finding (severity,
// table, column, what) and the exit status of its severity; the demo database itself has no
// error or warning; a database made from schema.sql holds no data, and nothing else is found.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "data/schema.h"
#include "data/stored_result.h"
#include "data/text_encoding.h"
#include "host/demo/demo_data.h"
#include "tests/support/test_database.h"
#include "tests/support/tool_run.h"

namespace {

using kq::test::run_tool;
using kq::test::ToolRun;
using nlohmann::json;

class CheckTest : public ::testing::Test {
 protected:
  void fill_demo() {
    kq::demo::write_demo_database({20, 2, 2007, 2007, 1}, [this](std::string_view s) { database.exec(s); });
  }
  ToolRun check() const {
    return run_tool(kq::test::with_server({"check", "--format", "json"}, database.name()));
  }
  kq::test::TestDatabase database;
};

void drop_attendance_tables(const kq::test::TestDatabase& database) {
  for (const char* table : kq::schema::attendance_tables) database.exec(std::string("DROP TABLE ") + table);
}

std::string severity_of_status(int status) { return status == 3 ? "error" : status == 2 ? "warning" : "none"; }

// A planted fault: the statements that plant it (GBK) and the finding expected of it (UTF-8 from
// GBK literals): its severity, table, column and a part of what it says.
struct Planted {
  std::vector<std::string> statements;
  std::string severity, table, column, what;
};

TEST_F(CheckTest, EachPlantedFaultGivesItsFinding) {
  const std::string punch = "INSERT INTO kqgl_sxb (`员工编号`, `打卡时间`, `班型编号`, `班型类别`) VALUES ";
  const std::string shift = "INSERT INTO kqgl_bx (`id`, `工作日`, `班型内容`) VALUES ";
  const std::string rule = "INSERT INTO kqgl_fsgz (`类别名称`, `符号表达式`, `正负分`, `分数表达式`) VALUES ";
  const std::vector<Planted> cases{
      // schema
      {{"DROP TABLE kqgl_bx"}, "error", "kqgl_bx", "", "the table is missing"},
      {{"ALTER TABLE kqgl_sxb CHANGE `打卡时间` `time` CHAR(19) NOT NULL"}, "error", "kqgl_sxb", "打卡时间",
       "the column is missing"},
      {{"SET SESSION sql_mode = ''", "ALTER TABLE kqgl_sxb MODIFY `打卡时间` DATE NOT NULL"}, "error", "kqgl_sxb",
       "打卡时间", "the punch time is date, not DATETIME"},
      {{"ALTER TABLE kqgl_pdyy CONVERT TO CHARACTER SET utf8mb4"}, "warning", "kqgl_pdyy", "",
       "text columns differ from the connection's gbk gbk_chinese_ci"},
      {{"ALTER TABLE kqgl_pdyy DROP INDEX `员工编号`"}, "warning", "kqgl_pdyy", "员工编号", "no index begins with 员工编号"},
      // data
      {{"UPDATE kqgl_pdyy SET `班型编号` = 'B99' WHERE `员工编号` = 'E0001'"}, "error", "kqgl_pdyy", "班型编号",
       "assignments name shift B99, which kqgl_bx lacks"},
      {{"INSERT INTO kqgl_pdyy (`员工编号`, `班型编号`) VALUES ('E0901', 'B01'), ('E0901', 'B02')"}, "warning",
       "kqgl_pdyy", "员工编号", "several assignments that name different shifts"},
      {{punch + "('E0902', '2007-01-05 08:00:00', 'B01', '1'), ('E0902', '2007-01-05 17:30:00', 'B02', '2')"},
       "warning", "kqgl_sxb", "班型编号", "punches of one day name different shifts (1 days, the first 2007-01-05)"},
      {{shift + "('B09', '23456', '1,8时:2 17时')"}, "error", "kqgl_bx", "班型内容", "the entry \"2 17时\" has no comma"},
      {{shift + "('B09', '23456', '1,8点30分:2,17时')"}, "error", "kqgl_bx", "班型内容",
       "the time \"8点30分\" of the entry \"1,8点30分\" does not convert"},
      {{shift + "('B09', '23456', '9,8时:2,17时')"}, "error", "kqgl_bx", "班型内容",
       "the category \"9\" of the entry \"9,8时\" is not a category of personmanage_sort"},
      {{shift + "('B09', 'Mon-Fri', '1,8时:2,17时')"}, "warning", "kqgl_bx", "工作日", "hold no digit 1 to 7"},
      {{"INSERT INTO kqgl_xxrq (`假日开始时间`, `假日结束时间`) VALUES ('2007-03-05', '2007-03-01')"}, "warning",
       "kqgl_xxrq", "假日结束时间", "the holiday ends before it starts"},
      {{"INSERT INTO kqgl_xxrq (`假日开始时间`, `假日结束时间`) VALUES ('2007-03-05', 'soon')"}, "error", "kqgl_xxrq",
       "假日结束时间", "does not convert to a date"},
      {{punch + "('E0001', '2007/01/05 08:51:00', 'B01', '1')"}, "error", "kqgl_sxb", "打卡时间",
       "1 punch times are not shaped YYYY-MM-DD HH:MM:SS"},
      {{punch + "('E0001', '2007-02-30 08:51:00', 'B01', '1')"}, "error", "kqgl_sxb", "打卡时间",
       "1 punch times do not read as datetimes"},
      {{punch + "('E0001', '2007-01-05 12:00:00', 'B01', '7')"}, "warning", "kqgl_sxb", "班型类别",
       "1 punches have category \"7\", which personmanage_sort lacks"},
      {{punch + "('e0001 ', '2007-01-05 12:00:00', 'B01', '1')"}, "warning", "kqgl_sxb", "员工编号",
       "differ only by case or trailing blanks"},
      {{"INSERT INTO kqgl_mqry (`免签人员编号`) VALUES ('E7777')"}, "note", "kqgl_mqry", "免签人员编号",
       "exempt ids have no punch and no assignment"},
      {{"DELETE FROM kqgl_qqfs"}, "error", "kqgl_qqfs", "全勤分数", "kqgl_qqfs has no row"},
      {{"INSERT INTO kqgl_qqfs (`全勤分数`) VALUES ('90')"}, "warning", "kqgl_qqfs", "全勤分数", "kqgl_qqfs has 2 rows"},
      {{"UPDATE kqgl_qqfs SET `全勤分数` = 'full'"}, "error", "kqgl_qqfs", "全勤分数", "the full score \"full\" is not a number"},
      // rules
      {{rule + "('早退', 'N >', '减', '1')"}, "error", "kqgl_fsgz", "符号表达式", "the condition cannot be evaluated"},
      {{rule + "('早退', 'N=0', '减', 'no_such_column')"}, "error", "kqgl_fsgz", "分数表达式",
       "the amount cannot be evaluated"},
      {{rule + "('早退', 'SLEEP(7) = 0', '减', '1')"}, "error", "kqgl_fsgz", "符号表达式",
       "the server stops it at the time limit"},
      {{rule + "('早退', 'N=0', '减', '1.5')"}, "warning", "kqgl_fsgz", "分数表达式",
       "the amount is no integer: it gives \"1.5\", read as 1"},
      {{rule + "('早退', 'N=0', '减', 'NULL')"}, "warning", "kqgl_fsgz", "分数表达式", "it gives NULL, read as 0"},
      {{rule + "('早退', 'N/2 + 0.5', '减', '1')"}, "warning", "kqgl_fsgz", "符号表达式", "the condition is no integer"},
      {{rule + "('早退', 'N<0', '减', '1')"}, "warning", "kqgl_fsgz", "符号表达式", "never 1 for a count from 0 to 31"},
      {{"UPDATE kqgl_fsgz SET `符号表达式` = 'N >= 0' WHERE `类别名称` = '迟到' AND `符号表达式` = 'N=0'"}, "warning",
       "kqgl_fsgz", "符号表达式", "the condition is 1 for every count from 0 to 31"},
      {{rule + "('早退', 'N>5', '减', '1')"}, "warning", "kqgl_fsgz", "符号表达式",
       "holds for the counts 6-31 where a rule before it holds too"},
      {{rule + "('迟到 了', 'N>0', '减', '1')"}, "warning", "kqgl_fsgz", "类别名称", "which the module never reads"},
      {{rule + "('早退', 'N=0', '-', '1')"}, "note", "kqgl_fsgz", "正负分", "the sign \"-\" is neither 加 nor 减"},
  };
  for (const Planted& c : cases) {
    SCOPED_TRACE(c.statements.back());
    kq::test::TestDatabase planted;
    kq::demo::write_demo_database({20, 2, 2007, 2007, 1}, [&planted](std::string_view s) { planted.exec(s); });
    for (const std::string& statement : c.statements) planted.exec(statement);
    const ToolRun run = run_tool(kq::test::with_server({"check", "--format", "json"}, planted.name()));
    ASSERT_NE(run.out, "") << run.err;
    const json report = json::parse(run.out);
    const auto& findings = report["findings"];
    const auto found = std::find_if(findings.begin(), findings.end(), [&c](const json& finding) {
      return finding["severity"] == c.severity && finding["table"] == c.table &&
             finding["column"] == kq::to_utf8(c.column) &&
             finding["what"].get<std::string>().find(kq::to_utf8(c.what)) != std::string::npos;
    });
    EXPECT_NE(found, findings.end()) << run.out;
    // The most severe finding decides the status; findings come most severe first.
    EXPECT_EQ(severity_of_status(run.status), findings.empty() || findings[0]["severity"] == "note"
                                                  ? "none"
                                                  : findings[0]["severity"].get<std::string>())
        << run.out;
    if (c.severity != "note") {
      EXPECT_NE(run.status, 0) << run.out;
    }
  }
}

TEST_F(CheckTest, TheDemoDatabaseHasNoErrorOrWarning) {
  fill_demo();
  const ToolRun run = check();
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  const json report = json::parse(run.out);
  EXPECT_EQ(report["errors"], 0);
  EXPECT_EQ(report["warnings"], 0);
  const ToolRun text = run_tool(kq::test::with_server({"check"}, database.name()));
  EXPECT_NE(text.out.find("0 errors, 0 warnings, 2 notes"), std::string::npos) << text.out;
}

// The mend of the punch index advice, as the check gives it; "" when it gives none.
std::string covering_index_mend(const json& report) {
  for (const json& finding : report["findings"]) {
    if (finding["table"] == "kqgl_sxb" && finding["mend"].get<std::string>().rfind("CREATE INDEX", 0) == 0) {
      return finding["mend"];
    }
  }
  return "";
}

TEST_F(CheckTest, ALargePunchTableIsAdvisedTheIndexThatCoversAMonthsReads) {
  fill_demo();
  EXPECT_EQ(covering_index_mend(json::parse(check().out)), "") << "a small table is read quickly as it is";
  database.exec("INSERT INTO kqgl_sxb (`员工编号`, `打卡时间`, `班型编号`, `班型类别`) SELECT CONCAT('F', seq MOD 5000), "
                "'2006-06-01 08:00:00', 'B01', '1' FROM seq_1_to_120000");
  database.exec("ANALYZE TABLE kqgl_sxb");
  const ToolRun advised = check();
  EXPECT_EQ(advised.status, 0) << advised.out << advised.err;
  const std::string mend = covering_index_mend(json::parse(advised.out));
  EXPECT_EQ(mend, kq::to_utf8("CREATE INDEX employee_time_shift_category ON kqgl_sxb (`员工编号`, `打卡时间`, `班型编号`, "
                               "`班型类别`)"))
      << advised.out;
  database.exec(kq::to_gbk(mend));
  EXPECT_EQ(covering_index_mend(json::parse(check().out)), "") << "the mend ends the advice";
}

TEST_F(CheckTest, EveryMissingTableIsNamedInOneRun) {
  drop_attendance_tables(database);
  const ToolRun run = check();
  EXPECT_EQ(run.status, 3);
  const json report = json::parse(run.out);
  std::set<std::string> missing;
  for (const json& finding : report["findings"]) {
    if (finding["what"] == "the table is missing") missing.insert(finding["table"].get<std::string>());
  }
  EXPECT_EQ(missing, std::set<std::string>(std::begin(kq::schema::attendance_tables), std::end(kq::schema::attendance_tables)));
}

// schema.sql makes the tables that the module reads exactly as the tests and the demo make them.
TEST_F(CheckTest, ADatabaseFromSchemaSqlHoldsNoDataAndNothingElseIsFound) {
  drop_attendance_tables(database);
  std::ifstream file(KQ_SCHEMA_SQL);
  ASSERT_TRUE(file) << KQ_SCHEMA_SQL;
  std::stringstream text;
  text << file.rdbuf();
  std::string statement;
  for (std::istringstream lines(text.str()); std::getline(lines, statement, ';');) {
    if (statement.find_first_not_of(" \n") == std::string::npos) continue;
    database.exec(kq::to_gbk(statement));
  }
  const ToolRun run = check();
  EXPECT_EQ(run.status, 2) << run.out;
  const json report = json::parse(run.out);
  ASSERT_EQ(report["findings"].size(), 1u) << run.out;
  EXPECT_EQ(report["findings"][0]["what"], "the attendance tables hold no data");

  const kq::test::TestDatabase made_here;  // with the tables of attendance_schema_statements()
  for (const char* table : kq::schema::attendance_tables) {
    const std::string show = std::string("SHOW CREATE TABLE ") + table;
    const auto definition = [&show](const kq::test::TestDatabase& db) {
      MYSQL* connection = db.connection();
      if (mysql_query(connection, show.c_str()) != 0) return std::string("refused");
      const kq::StoredResult result(mysql_store_result(connection));
      const MYSQL_ROW row = result ? mysql_fetch_row(result.get()) : nullptr;
      return std::string(row != nullptr && row[1] != nullptr ? row[1] : "");
    };
    EXPECT_EQ(definition(database), definition(made_here)) << table;
  }
}

}  // namespace
