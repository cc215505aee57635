// kq035 rules: `rules try` answers for every employee what the module answers once the tried rules
// (and full score) are in the tables, changes nothing in the database, and refuses a file that is
// no rules file; `rules show` tells which rule applies to each count and its points.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "data/text_encoding.h"
#include "host/demo/demo_data.h"
#include "tests/support/test_database.h"
#include "tests/support/tool_run.h"

namespace {

using kq::test::run_tool;
using kq::test::ToolRun;

class RulesLabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kq::demo::write_demo_database({20, 2, 2007, 2007, 1}, [this](std::string_view s) { database.exec(s); });
  }
  ToolRun run(std::vector<std::string> arguments) const {
    return run_tool(kq::test::with_server(std::move(arguments), database.name()));
  }
  kq::test::TestDatabase database;
};

struct TempText {
  kq::test::TempFile file;
  explicit TempText(const std::string& text) {
    std::FILE* out = std::fopen(file.path.c_str(), "w");
    std::fputs(text.c_str(), out);
    std::fclose(out);
  }
};

std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> cells;
    std::istringstream fields(line);
    for (std::string cell; std::getline(fields, cell, ',');) cells.push_back(cell);
    if (!line.empty() && line.back() == ',') cells.emplace_back();
    rows.push_back(cells);
  }
  return rows;
}

// Employee → answer of `kq035 month --format csv`.
std::map<std::string, std::string> month_answers(const ToolRun& month) {
  std::map<std::string, std::string> answers;
  const auto rows = csv_rows(month.out);
  for (std::size_t i = 1; i < rows.size(); ++i) answers[rows[i].at(0)] = rows[i].at(1);
  return answers;
}

TEST_F(RulesLabTest, TriedRulesAnswerWhatTheModuleAnswersWithThemInTheTables) {
  // Ordered as they are tried; a condition with a comma; an amount the server refuses, so that each
  // employee with an early departure answers "".
  const std::string file_text = kq::to_utf8(
      "kind,condition,sign,amount\n"
      "迟到,N=0,加,5\n"
      "迟到,\"N IN (1,2)\",减,N\n"
      "迟到,N>=1,减,N*3\n"
      "早退,N>0,减,no_such_column\n"
      "未打卡,N>=3,减,N*3\n"
      "未打卡,N>=1,扣,1\n");
  const TempText rules(file_text);
  const std::vector<std::string> month{"month", "--month", "2007-01", "--format", "csv", "--engine", "module"};
  const std::map<std::string, std::string> before = month_answers(run(month));
  const std::string unchanged = database.tables_and_checksums();

  const ToolRun tried = run({"rules", "try", rules.file.path, "--full-score", "90", "--month", "2007-01", "--format", "csv"});
  ASSERT_EQ(tried.status, 0) << tried.err;
  EXPECT_EQ(database.tables_and_checksums(), unchanged);
  const auto rows = csv_rows(tried.out);
  ASSERT_EQ(rows.front(), (std::vector<std::string>{"employee", "current", "new", "difference"}));

  database.exec("DELETE FROM kqgl_fsgz");
  database.exec("INSERT INTO kqgl_fsgz (`类别名称`, `符号表达式`, `正负分`, `分数表达式`) VALUES ('迟到', 'N=0', '加', '5'), "
                "('迟到', 'N IN (1,2)', '减', 'N'), ('迟到', 'N>=1', '减', 'N*3'), ('早退', 'N>0', '减', 'no_such_column'), "
                "('未打卡', 'N>=3', '减', 'N*3'), ('未打卡', 'N>=1', '扣', '1')");
  database.exec("UPDATE kqgl_qqfs SET `全勤分数` = '90'");
  const std::map<std::string, std::string> after = month_answers(run(month));

  ASSERT_EQ(rows.size(), before.size() + 1);
  std::size_t emptied = 0;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::string& employee = rows[i].at(0);
    SCOPED_TRACE(employee);
    EXPECT_EQ(rows[i].at(1), before.at(employee));
    EXPECT_EQ(rows[i].at(2), after.at(employee));
    emptied += rows[i].at(2).empty() ? 1 : 0;
  }
  EXPECT_GT(emptied, 0u);
  EXPECT_LT(emptied, before.size());
  EXPECT_NE(tried.err.find("become \"\""), std::string::npos) << tried.err;
}

TEST_F(RulesLabTest, ADifferenceIsTheNewScoreLessTheCurrent) {
  const TempText rules(kq::to_utf8("kind,condition,sign,amount\n"));
  const ToolRun json = run({"rules", "try", rules.file.path, "--month", "2007-01", "--format", "json"});
  ASSERT_EQ(json.status, 0) << json.err;
  // With no rules every score is the full score, 100: E0001's current 98 rises by 2.
  EXPECT_NE(json.out.find("\"current\": \"98\",\n      \"difference\": 2,\n      \"employee\": \"E0001\",\n      \"new\": \"100\""),
            std::string::npos)
      << json.out;
}

// The workbook holds what the CSV holds, numbers as numbers.
TEST_F(RulesLabTest, TheWorkbookHoldsTheComparison) {
  const TempText rules(kq::to_utf8("kind,condition,sign,amount\n迟到,N>0,减,N\n"));
  const kq::test::TempFile workbook, csv;
  const ToolRun xlsx = run({"rules", "try", rules.file.path, "--month", "2007-01", "--format", "xlsx", "--output",
                            workbook.path});
  ASSERT_EQ(xlsx.status, 0) << xlsx.err;
  const ToolRun text = run({"rules", "try", rules.file.path, "--month", "2007-01", "--format", "csv", "--output", csv.path});
  ASSERT_EQ(text.status, 0) << text.err;
  const std::string check = std::string(KQ_PYTHON) + " " + KQ_RULES_XLSX_CHECK + " " + workbook.path + " " + csv.path;
  EXPECT_EQ(std::system(check.c_str()), 0) << check;
}

TEST_F(RulesLabTest, AFileThatIsNoRulesFileIsRefusedByLine) {
  struct Case {
    std::string text, message;
  };
  const std::vector<Case> cases{
      {"condition,sign,amount\n", "the first line must name the columns kind,condition,sign,amount"},
      {kq::to_utf8("kind,condition,sign,amount\n迟到,N>0,减,1\n旷工,N>0,减,1\n"),
       "line 3: the kind \"" + kq::to_utf8("旷工") + "\" is none of"},
      {kq::to_utf8("kind,condition,sign,amount\n迟到,N>0,减\n"), "line 2: 3 fields, not the 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const TempText rules(c.text);
    const ToolRun tried = run({"rules", "try", rules.file.path, "--month", "2007-01"});
    EXPECT_EQ(tried.status, 1);
    EXPECT_NE(tried.err.find(c.message), std::string::npos) << tried.err;
  }
}

TEST_F(RulesLabTest, ShowTellsTheRuleAndPointsOfEachCount) {
  const ToolRun show = run({"rules", "show"});
  ASSERT_EQ(show.status, 0) << show.err;
  // The demo's late rules: N=0 adds 2, N>=1 AND N<3 takes N*2, N>=3 takes N*2 up to 5, then 10.
  EXPECT_NE(show.out.find("  N        0   1   2   3   4    5    6    7    8    9   10\n"
                          "  rule     1   2   2   3   3    3    3    3    3    3    3\n"
                          "  points  +2  -2  -4  -6  -8  -10  -10  -10  -10  -10  -10\n"),
            std::string::npos)
      << show.out;
}

}  // namespace
