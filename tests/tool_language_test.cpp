// The tool speaks the reader's language, chosen by the locale as GNU programs choose it: Chinese
// under a zh_CN locale, English under C or a locale the machine does not have. What scripts read
// (JSON, exit statuses, check's findings in JSON) and the module's answers are the same bytes in both.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "host/demo/demo_data.h"
#include "tests/support/test_database.h"
#include "tests/support/tool_run.h"

namespace {

using kq::test::run_tool;
using kq::test::TempFile;
using kq::test::ToolRun;

// The locale variables of a run, every one of them set so that the test's own environment has no say.
struct Locale {
  std::string language, lc_all, lc_messages, lang;

  std::vector<std::string> environment() const {
    return {"LOCPATH=" KQ_TEST_LOCALES, "LANGUAGE=" + language, "LC_ALL=" + lc_all, "LC_MESSAGES=" + lc_messages,
            "LANG=" + lang};
  }
};

const Locale chinese{"", "", "", "zh_CN.UTF-8"};
const Locale english{"", "", "", "C"};

ToolRun run_in(const Locale& locale, std::vector<std::string> arguments) {
  return run_tool(std::move(arguments), locale.environment());
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Each sheet of a workbook as openpyxl reads it back: its name, its head row and its printed page's head.
std::string sheets_of(const std::string& workbook) {
  const std::string command = std::string(KQ_PYTHON) + " " + KQ_SHEET_HEADS + " " + workbook;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  std::string text;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
  pclose(pipe);
  return text;
}

TEST(ToolLanguageTest, TheLocaleChoosesTheLanguageAsInGnuPrograms) {
  struct Case {
    Locale locale;
    bool chinese;
  };
  const std::vector<Case> cases{
      {chinese, true},
      {english, false},
      {{"", "zh_CN.UTF-8", "", "C"}, true},          // LC_ALL before LANG
      {{"", "", "zh_CN.UTF-8", "C"}, true},          // LC_MESSAGES before LANG
      {{"", "C", "", "zh_CN.UTF-8"}, false},         // LC_ALL before LANG
      {{"", "", "C", "zh_CN.UTF-8"}, false},         // LC_MESSAGES before LANG
      {{"zh_CN", "", "", "C"}, false},               // LANGUAGE means nothing in the C locale
      {{"en", "", "", "zh_CN.UTF-8"}, false},        // LANGUAGE before the locale's own language
      {{"", "", "", "xx_XX.UTF-8"}, false},          // a locale that the machine does not have
      {{"", "", "", "zh_TW.UTF-8"}, false},          // nor this one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale.language + "|" + c.locale.lc_all + "|" + c.locale.lc_messages + "|" + c.locale.lang);
    const ToolRun help = run_in(c.locale, {"--help"});
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(contains(help.out, "用法: "), c.chinese) << help.out;
    EXPECT_EQ(contains(help.out, "Usage: "), !c.chinese) << help.out;
  }
}

TEST(ToolLanguageTest, HelpOfTheToolAndOfACommandInChinese) {
  const ToolRun top = run_in(chinese, {"--help"});
  EXPECT_TRUE(contains(top.out, "kq035：考勤模块 035 的命令行宿主\n")) << top.out;
  EXPECT_TRUE(contains(top.out, "\n选项:\n")) << top.out;
  EXPECT_TRUE(contains(top.out, "员工的考勤得分，即模块的答复")) << top.out;
  const ToolRun month = run_in(chinese, {"month", "--help"});
  EXPECT_TRUE(contains(month.out, "期间内每位员工的得分，并行计算")) << month.out;
  EXPECT_TRUE(contains(month.out, "退出状态：0 每位员工都已计分")) << month.out;
  // Option names, choices and defaults are what the reader types: only the type's word is translated.
  EXPECT_TRUE(contains(month.out, "--format 文本:{table,csv,json,xlsx,html}=table")) << month.out;
  // The descriptions start in one column, however many bytes the type's word takes.
  const std::string year = run_in(chinese, {"year", "--help"}).out;
  EXPECT_TRUE(contains(year, "\n  --output 文本               把报表写入此文件")) << year;
}

TEST(ToolLanguageTest, AnErrorInEachLanguageWithTheSameStatus) {
  // The reader's date layout in a message that shows the period's days.
  const std::vector<std::string> too_long{"score", "E0001", "--from", "2007-01-05", "--to", "2013-01-05"};
  struct Case {
    std::vector<std::string> arguments;
    std::string chinese, english;
  };
  const std::vector<Case> cases{
      {{"score", "E0001", "--month", "2007-13"}, "kq035: 不是月份（YYYY-MM，月为 01 至 12）：2007-13\n",
       "kq035: not a month (YYYY-MM, the month 01 to 12): 2007-13\n"},
      {too_long, "kq035: 2007年1月5日至2013年1月5日的期间超过 5 年（--max-years 可放宽限制）\n",
       "kq035: the period 2007-01-05 to 2013-01-05 is longer than 5 years (--max-years raises the limit)\n"},
      {{"month", "--month", "2007-01", "--bom"}, "kq035: --bom 只用于 --format csv\n", "kq035: --bom is for --format csv\n"},
      {{"score", "E0001", "--nonsense"}, "kq035: 无法识别的参数：--nonsense（kq035 --help 列出所有选项）\n",
       "kq035: The following argument was not expected: --nonsense (kq035 --help lists the options)\n"},
      // The command-line library's own messages, and the value checks of the options.
      {{"year"}, "kq035: 必须给出 --year（kq035 --help 列出所有选项）\n",
       "kq035: --year is required (kq035 --help lists the options)\n"},
      {{"year", "--year", "20"}, "kq035: --year：20 不在 100 至 9999 的范围内（kq035 --help 列出所有选项）\n",
       "kq035: --year: Value 20 not in range 100 to 9999 (kq035 --help lists the options)\n"},
      {{"year", "--year", "2007", "--jobs", "0"}, "kq035: --jobs：0 不是不小于 1 的整数（kq035 --help 列出所有选项）\n",
       "kq035: --jobs: 0 is not a whole number of at least 1 (kq035 --help lists the options)\n"},
      {{"month", "--format", "pdf"},
       "kq035: --format：pdf 不是可选的值 {table,csv,json,xlsx,html} 之一（kq035 --help 列出所有选项）\n",
       "kq035: --format: pdf not in {table,csv,json,xlsx,html} (kq035 --help lists the options)\n"},
      {{"month", "--month"}, "kq035: --month 后缺少 1 个文本值（kq035 --help 列出所有选项）\n",
       "kq035: --month: 1 required TEXT missing (kq035 --help lists the options)\n"},
      {{"month", "--from", "2007-01-01"}, "kq035: --from 须与 --to 一起给出（kq035 --help 列出所有选项）\n",
       "kq035: --from requires --to (kq035 --help lists the options)\n"},
      // The system's own reason in the reader's language too, as UTF-8 (the tool's LC_CTYPE is C).
      {{"month", "--month", "2007-01", "--defaults-file", "/nonexistent/kq035.cnf"},
       "kq035: --defaults-file /nonexistent/kq035.cnf：没有那个文件或目录\n",
       "kq035: --defaults-file /nonexistent/kq035.cnf: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.english);
    const ToolRun in_chinese = run_in(chinese, c.arguments), in_english = run_in(english, c.arguments);
    EXPECT_EQ(in_chinese.err, c.chinese);
    EXPECT_EQ(in_english.err, c.english);
    EXPECT_EQ(in_chinese.status, 1);
    EXPECT_EQ(in_english.status, 1);
  }
}

class ToolLanguageOnDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kq::demo::write_demo_database({6, 2, 2007, 2007, 1}, [this](std::string_view s) { database.exec(s); });
  }
  ToolRun run(const Locale& locale, std::vector<std::string> arguments) const {
    return run_in(locale, kq::test::with_server(std::move(arguments), database.name()));
  }
  kq::test::TestDatabase database;
};

TEST_F(ToolLanguageOnDataTest, TheMonthTableAndCsvHeadInTheReadersLanguage) {
  const std::vector<std::string> table{"month", "--month", "2007-01", "--jobs", "2"};
  const ToolRun in_chinese = run(chinese, table), in_english = run(english, table);
  ASSERT_EQ(in_chinese.status, 0) << in_chinese.err;
  EXPECT_EQ(in_chinese.out.substr(0, in_chinese.out.find('\n')).rfind("员工", 0), 0u) << in_chinese.out;
  EXPECT_TRUE(contains(in_chinese.out, "迟到")) << in_chinese.out;
  // The kinds in the reader's words in the table; CSV keeps the words that scripts compare with.
  EXPECT_TRUE(contains(in_chinese.out, "  计分  ")) << in_chinese.out;
  EXPECT_FALSE(contains(in_chinese.out, "score")) << in_chinese.out;
  EXPECT_EQ(in_english.out.rfind("employee", 0), 0u) << in_english.out;

  std::vector<std::string> csv = table;
  csv.insert(csv.end(), {"--format", "csv"});
  const ToolRun csv_chinese = run(chinese, csv), csv_english = run(english, csv);
  EXPECT_EQ(csv_chinese.out.rfind("员工,得分,状态,迟到,早退,未打卡,期间天数,应到天数,", 0), 0u) << csv_chinese.out;
  EXPECT_EQ(csv_english.out.rfind("employee,answer,status,late,early,missed,period_days,working_days,", 0), 0u);
  EXPECT_EQ(csv_chinese.out.substr(csv_chinese.out.find('\n')), csv_english.out.substr(csv_english.out.find('\n')));
}

// The workbooks read back with openpyxl: sheet names, head rows and printed page heads in the
// reader's words, the days' heads with the weekday of a Chinese calendar.
TEST_F(ToolLanguageOnDataTest, TheWorkbooksInTheReadersLanguage) {
  const TempFile folder_name;
  const std::string month_xlsx = folder_name.path + "-month.xlsx", year_xlsx = folder_name.path + "-year.xlsx";
  ASSERT_EQ(run(chinese, {"month", "--month", "2007-01", "--jobs", "2", "--output", month_xlsx}).status, 0);
  ASSERT_EQ(run(chinese, {"year", "--year", "2007", "--jobs", "2", "--output", year_xlsx}).status, 0);
  const std::string month = sheets_of(month_xlsx), year = sheets_of(year_xlsx);
  std::remove(month_xlsx.c_str());
  std::remove(year_xlsx.c_str());
  EXPECT_TRUE(contains(month, "每日考勤\t员工\t得分\t1 一\t2 二\t")) << month;
  EXPECT_TRUE(contains(month, "\t31 三\t图例\t每日考勤 2007年1月1日至2007年1月31日\n")) << month;
  EXPECT_TRUE(contains(month, "\n汇总\t员工\t得分\t类别\t迟到\t早退\t未打卡\t期间天数\t应到天数\t")) << month;
  EXPECT_TRUE(contains(month, "\n规则\t员工\t类别\t次数\t规则\t条件\t")) << month;
  EXPECT_TRUE(contains(year, "全年\t员工\t2007年1月\t2007年2月\t")) << year;
}

// The explanation's text in the reader's words, its sentences too; its JSON stays English.
TEST_F(ToolLanguageOnDataTest, TheExplanationInTheReadersWords) {
  const ToolRun exempt = run(chinese, {"explain", "E0003", "--month", "2007-01"});
  EXPECT_EQ(exempt.out.substr(0, exempt.out.find("\n规则：")),
            "员工 E0003，2007年1月1日至2007年1月31日\n答复：免签人员（免签）\n原因：免签：列在 kqgl_mqry（免签人员编号）中")
      << exempt.out;
  const ToolRun scored = run(chinese, {"explain", "E0001", "--month", "2007-01"});
  EXPECT_TRUE(contains(scored.out, "\n班次：\n  B01  周一至周五  (23456)")) << scored.out;
  EXPECT_TRUE(contains(scored.out, "\n答复：")) << scored.out;
  EXPECT_FALSE(contains(scored.out, "Answer")) << scored.out;
  // The days that matter dated as the sentences date them, their notes in one column.
  const ToolRun late = run(chinese, {"explain", "E0002", "--month", "2007-01"});
  EXPECT_TRUE(contains(late.out, "\n需要留意的日子：\n"
                                 "  2007年1月4日   上班 08:30 未打卡（类别 1）\n"
                                 "  2007年1月23日  上班 08:51 迟到 21 分 9 秒（应为 08:30）\n"
                                 "  2007年1月26日  上班 09:14 迟到 44 分 36 秒（应为 08:30）\n"))
      << late.out;
}

TEST_F(ToolLanguageOnDataTest, WhatScriptsReadIsTheSameBytesInBothLanguages) {
  const std::vector<std::vector<std::string>> runs{
      {"month", "--month", "2007-01", "--format", "json", "--jobs", "2"},
      {"explain", "E0001", "--month", "2007-01", "--format", "json"},
      {"score", "E0001", "--month", "2007-01"},
  };
  for (const auto& arguments : runs) {
    SCOPED_TRACE(arguments.front());
    const ToolRun in_chinese = run(chinese, arguments), in_english = run(english, arguments);
    EXPECT_EQ(in_chinese.status, in_english.status);
    EXPECT_FALSE(in_english.out.empty());
    EXPECT_EQ(in_chinese.out, in_english.out);
  }
}

// The saved page without its CSV and workbook for download, whose heads are in the tool's
// language (and the workbook says when it was written).
std::string without_downloads(std::string page) {
  for (const std::string block : {"class=\"kq-csv\"", "class=\"kq-xlsx\""}) {
    for (std::size_t start = page.find(block); start != std::string::npos; start = page.find(block, start)) {
      const std::size_t end = page.find("</script>", start);
      if (end == std::string::npos) break;
      page.erase(start, end - start);
      start += 1;
    }
  }
  return page;
}

// The saved page opens in the tool's language and carries every language's words for its switch:
// but for <html lang> (and the downloads' heads), the same bytes.
TEST_F(ToolLanguageOnDataTest, TheSavedPageOpensInTheToolsLanguage) {
  const std::vector<std::string> page{"month", "--month", "2007-01", "--format", "html", "--jobs", "2"};
  const ToolRun in_english = run(english, page);
  ASSERT_EQ(in_english.status, 0) << in_english.err;
  const std::string opens_in_english = "<html lang=\"en\">";
  ASSERT_TRUE(contains(in_english.out, opens_in_english));
  EXPECT_TRUE(contains(in_english.out, "\"Days that matter\":\"需要留意的日子\""));
  const std::vector<std::pair<Locale, std::string>> cases{
      {chinese, "zh-CN"},
      {{"", "", "zh_CN.UTF-8", "C"}, "zh-CN"},
      {{"en", "", "", "zh_CN.UTF-8"}, "en"},
      {{"", "", "", "xx_XX.UTF-8"}, "en"},
  };
  for (const auto& [locale, language] : cases) {
    SCOPED_TRACE(locale.language + "|" + locale.lc_messages + "|" + locale.lang);
    std::string saved = run(locale, page).out;
    const std::string opens_in = "<html lang=\"" + language + "\">";
    const std::size_t at = saved.find(opens_in);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(without_downloads(saved.replace(at, opens_in.size(), opens_in_english)), without_downloads(in_english.out));
  }
}

TEST_F(ToolLanguageOnDataTest, AWarningInChineseBesideTheModulesOwnAnswer) {
  const std::vector<std::string> call{"call", "方法_取格式年月日", "2007-13-01"};
  const ToolRun in_chinese = run(chinese, call), in_english = run(english, call);
  EXPECT_EQ(in_chinese.err, "kq035: 2007-13-01 不是日期：模块会把它读作 1899年12月30日\n");
  EXPECT_EQ(in_english.err, "kq035: 2007-13-01 is not a date: the module reads it as 1899-12-30\n");
  EXPECT_EQ(in_chinese.out, "1899-12-30\n");
  EXPECT_EQ(in_chinese.out, in_english.out);
  EXPECT_EQ(in_chinese.status, in_english.status);

  const std::vector<std::string> empty_month{"score", "E0001", "--month", "2009-01"};
  EXPECT_TRUE(contains(run(chinese, empty_month).err, "kq035: 2009年1月1日至2009年1月31日的期间没有打卡记录\n"));
}

TEST_F(ToolLanguageOnDataTest, CheckFindingsInTheReadersLanguageAndTheirJsonInEnglish) {
  const ToolRun text = run(chinese, {"check"}), english_text = run(english, {"check"});
  EXPECT_EQ(text.status, english_text.status);
  // The demo rule whose sign is 扣: a note, where it is, what it does to the answers and its mend.
  EXPECT_TRUE(contains(text.out, "提示: kqgl_fsgz.正负分 (")) << text.out;
  EXPECT_TRUE(contains(text.out, ": 符号 \"扣\" 既不是加也不是减\n  对答复的影响：这条规则像减一样扣分\n  修正：")) << text.out;
  EXPECT_TRUE(contains(text.out, "0 个错误，0 个警告，")) << text.out;
  EXPECT_TRUE(contains(english_text.out, ": the sign \"扣\" is neither 加 nor 减\n  answers: ")) << english_text.out;
  const std::vector<std::string> json{"check", "--format", "json"};
  const ToolRun in_chinese = run(chinese, json), in_english = run(english, json);
  EXPECT_TRUE(contains(in_english.out, "\"what\": \"")) << in_english.out;
  EXPECT_EQ(in_chinese.out, in_english.out);
  EXPECT_EQ(in_chinese.status, in_english.status);
}

TEST_F(ToolLanguageOnDataTest, ServeSaysInTheReadersLanguageThatItsPortIsTaken) {
  const int taken = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&address), size), 0);
  ASSERT_EQ(listen(taken, 1), 0);
  getsockname(taken, reinterpret_cast<sockaddr*>(&address), &size);
  const std::string where = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  const ToolRun in_chinese = run(chinese, {"serve", "--listen", where}), in_english = run(english, {"serve", "--listen", where});
  close(taken);
  EXPECT_EQ(in_chinese.err, "kq035: 无法在 " + where + " 上监听：地址已被占用\n");
  EXPECT_EQ(in_english.err, "kq035: cannot listen on " + where + ": address already in use\n");
  EXPECT_EQ(in_chinese.status, 1);
  EXPECT_EQ(in_english.status, 1);
}

}  // namespace
