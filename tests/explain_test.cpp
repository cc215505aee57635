// kq035 explain, read as a person reads it: the day without a shift and why, rules numbered the
// same in text and JSON, scores as numbers in JSON, punches by time with their categories,
// expected moments as YYYY-MM-DD HH:MM, the holidays of the period, weekdays spelled out, and
// texts from the database cut to a limit.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>

#include "data/text_encoding.h"
#include "tests/support/test_database.h"
#include "tests/support/tool_run.h"

namespace {

using nlohmann::json;

const std::string en_dash = "\xE2\x80\x93";

class ExplainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    database.category("2", "下班");  // walked first, punched last in the day
    database.category("1", "上班");
    database.shift("S1", "23456", "1,8时30分:2,17时30分");
    database.full_score("100");
    database.rule("迟到", "N>=3", "-", "5");
    database.rule("迟到", "N>=1", "-", "2");
    database.holiday("2007-01-01", "2007-01-01");
    database.holiday("2006-05-01", "2006-05-03");
    database.assign("A", "S1");
    database.punch("A", "2007-01-04 08:20:00", "S1", "1");
    database.punch("A", "2007-01-05 17:35:00", "S1", "2");
    database.punch("A", "2007-01-05 08:40:00", "S1", "1");
  }

  kq::test::ToolRun explain(const std::string& employee, const std::string& format) const {
    return kq::test::run_tool(
        kq::test::with_server({"explain", employee, "--month", "2007-01", "--format", format}, database.name()));
  }

  kq::test::TestDatabase database;
};

TEST_F(ExplainTest, ScoredEmployeeReadsTheSameInTextAndJson) {
  const kq::test::ToolRun as_json = explain("A", "json");
  ASSERT_EQ(as_json.status, 0) << as_json.err;
  const json explanation = json::parse(as_json.out);
  EXPECT_EQ(explanation["answer"], "98");
  EXPECT_EQ(explanation["full_score"], 100);
  const json& block = explanation["rules"][0];
  EXPECT_EQ(block["applied"], 2);
  EXPECT_EQ(block["trials"][1]["number"], 2);
  EXPECT_EQ(block["trials"][1]["value"], 1);
  EXPECT_EQ(block["score_before"], 100);
  EXPECT_EQ(block["score_after"], 98);
  std::vector<std::string> times;
  for (const json& punch : explanation["punches"]) times.push_back(punch["time"]);
  EXPECT_EQ(times, (std::vector<std::string>{"2007-01-04 08:20:00", "2007-01-05 08:40:00", "2007-01-05 17:35:00"}));
  const json& late = explanation["punches"][1];
  EXPECT_EQ(late["category"], "1");
  EXPECT_EQ(late["remark"], kq::to_utf8("上班"));
  EXPECT_EQ(late["expected"], "2007-01-05 08:30");
  EXPECT_EQ(late["expected_module_form"], kq::to_utf8("2007年1月5日8时30分"));
  EXPECT_EQ(late["verdict"], "late");
  ASSERT_EQ(explanation["holidays"].size(), 2u);
  EXPECT_EQ(explanation["holidays"][0]["touches_period"], true);
  EXPECT_EQ(explanation["holidays"][1]["touches_period"], false);
  EXPECT_EQ(explanation["days"][0]["weekdays"], "Mon" + en_dash + "Fri");
  EXPECT_TRUE(explanation["unscheduled_day"].is_null());
  EXPECT_TRUE(explanation["reason"].is_null());

  const kq::test::ToolRun as_text = explain("A", "text");
  ASSERT_EQ(as_text.status, 0) << as_text.err;
  const std::string& text = as_text.out;
  for (const std::string& line : {
           std::string("  2007-01-01 .. 2007-01-01  (1 day)\n  (1 more outside the period"),
           "  S1  Mon" + en_dash + "Fri  (23456)  " + kq::to_utf8("1,8时30分:2,17时30分") + "\n",
           std::string("  2007-01-04  08:20:00  category 1 (") + kq::to_utf8("上班") + "), shift S1, expected 2007-01-04 08:30: on time\n"
           "  2007-01-05  08:40:00  category 1 (" + kq::to_utf8("上班") + "), shift S1, expected 2007-01-05 08:30: late\n"
           "              17:35:00  category 2 (" + kq::to_utf8("下班") + "), shift S1, expected 2007-01-05 17:30: on time\n",
           std::string("    rule 2: 1>=1  ->  1\n    applied rule 2: - 2 = 2, score 100 -> 98\n"),
           std::string("Full score: 100\n"),
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
  }
  EXPECT_EQ(text.find("2006-05-01"), std::string::npos);
}

TEST_F(ExplainTest, UnscheduledDayIsNamedWithItsReason) {
  database.punch("U2", "2007-01-01 08:00:00", "S1", "1");
  database.punch("U2", "2007-01-03 08:00:00", "", "1");
  database.assign("U3", "");
  struct Case {
    std::string employee, date, reason;
  };
  const std::vector<Case> cases{
      {"U1", "2007-01-01",
       "no punch that day, no standing assignment (kqgl_pdyy), and no earlier day in the period to take a shift from"},
      {"U2", "2007-01-03", kq::to_utf8("the day's first punch record names no shift (班型编号 is empty)")},
      {"U3", "2007-01-01", "no punch that day, and the standing assignment (kqgl_pdyy) names no shift"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.employee);
    const kq::test::ToolRun as_json = explain(c.employee, "json");
    EXPECT_EQ(as_json.status, 4) << as_json.err;
    const json explanation = json::parse(as_json.out);
    EXPECT_EQ(explanation["unscheduled_day"], (json{{"date", c.date}, {"reason", c.reason}}));
    const kq::test::ToolRun as_text = explain(c.employee, "text");
    EXPECT_NE(as_text.out.find("  " + c.date + "  no shift: " + c.reason + "\n"), std::string::npos) << as_text.out;
  }
}

// The days a clerk looks at first: each missing punch named by its category, remark and expected
// time when the day's punches tell which it is, each late or early punch with how far off it was;
// the month sheet's JSON carries the same punches.
TEST_F(ExplainTest, DaysThatMatterNameMissingPunchesAndMinutesOff) {
  database.punch("A", "2007-01-08 12:00:00", "S1", "9");  // no category the shift expects
  database.punch("A", "2007-01-09 17:29:15", "S1", "2");  // early, by less than a minute
  const kq::test::ToolRun as_json = explain("A", "json");
  ASSERT_EQ(as_json.status, 0) << as_json.err;
  const json explanation = json::parse(as_json.out);
  json days;
  for (const json& day : explanation["days_that_matter"]) days[day["date"].get<std::string>()] = day["notes"];
  EXPECT_EQ(days["2007-01-02"], (json{"clock-in 08:30 missing (category 1)", "clock-out 17:30 missing (category 2)"}));
  EXPECT_EQ(days["2007-01-04"], (json{"clock-out 17:30 missing (category 2)"}));
  EXPECT_EQ(days["2007-01-05"], (json{"clock-in 08:40 late by 10 min (expected 08:30)"}));
  EXPECT_EQ(days["2007-01-08"], (json{"1 punch missing: 2 expected, 1 punched (the day's punches do not tell which)"}));
  EXPECT_EQ(days["2007-01-09"], (json{"clock-in 08:30 missing (category 1)", "clock-out 17:29 early by 45 s (expected 17:30)"}));
  EXPECT_FALSE(days.contains("2007-01-01"));  // a holiday
  EXPECT_EQ(explanation["punches"][1]["seconds_off"], 600);
  EXPECT_TRUE(explanation["punches"][0]["seconds_off"].is_null());

  std::map<std::string, json> punches;
  for (const json& punch : explanation["punches_that_matter"]) punches.emplace(punch["date"].get<std::string>(), punch);
  EXPECT_EQ(punches["2007-01-05"], (json{{"date", "2007-01-05"}, {"verdict", "late"}, {"count", 1}, {"category", "1"},
                                         {"remark", kq::to_utf8("上班")}, {"expected", "08:30"}, {"time", "08:40:00"},
                                         {"minutes_off", 10}, {"seconds_off", 600}}));
  EXPECT_EQ(punches["2007-01-09"]["verdict"], "missing");  // the day's missing punch comes before its early one
  EXPECT_EQ(punches["2007-01-08"], (json{{"date", "2007-01-08"}, {"verdict", "missing"}, {"count", 1}, {"category", nullptr},
                                         {"remark", nullptr}, {"expected", nullptr}, {"time", nullptr},
                                         {"minutes_off", nullptr}, {"seconds_off", nullptr}}));
  const kq::test::ToolRun month = kq::test::run_tool(
      kq::test::with_server({"month", "--month", "2007-01", "--format", "json"}, database.name()));
  ASSERT_EQ(month.status, 0) << month.err;
  EXPECT_EQ(json::parse(month.out)[0]["punches_that_matter"], explanation["punches_that_matter"]);

  const std::string text = explain("A", "text").out;
  EXPECT_EQ(text.rfind("Employee A, 2007-01-01 to 2007-01-31\nAnswer: ", 0), 0u) << text;
  EXPECT_NE(text.find("Days that matter:\n  2007-01-02  clock-in 08:30 missing (category 1)\n"
                      "              clock-out 17:30 missing (category 2)\n"),
            std::string::npos)
      << text;
  EXPECT_LT(text.find("Rules:"), text.find("Days that matter:"));
  EXPECT_LT(text.find("Days that matter:"), text.find("Punches, by time:"));
}

// A punch is called by its category's remark: the two the checks know by their meaning, any
// other as it is. The month sheet knows the remarks that the run read; the explanation reads the
// remark of a category that no punch of the period had.
TEST_F(ExplainTest, MissingPunchesAreCalledByTheirRemark) {
  database.category("3", "午休");
  database.shift("S2", "23456", "1,8时30分:3,12时:2,17时30分");
  database.assign("B", "S2");
  database.punch("B", "2007-01-04 08:00:00", "S2", "1");
  database.punch("B", "2007-01-04 17:30:00", "S2", "2");
  const kq::test::ToolRun as_json = explain("B", "json");
  ASSERT_EQ(as_json.status, 0) << as_json.err;
  const json explanation = json::parse(as_json.out);
  ASSERT_EQ(explanation["days_that_matter"][0]["date"], "2007-01-02");
  EXPECT_EQ(explanation["days_that_matter"][0]["notes"],
            (json{"clock-in 08:30 missing (category 1)", kq::to_utf8("午休") + " 12:00 missing (category 3)",
                  "clock-out 17:30 missing (category 2)"}));
  const kq::test::ToolRun month = kq::test::run_tool(
      kq::test::with_server({"month", "--month", "2007-01", "--format", "json"}, database.name()));
  json row;
  for (const json& employee : json::parse(month.out)) {
    if (employee["employee"] == "B") row = employee;
  }
  ASSERT_TRUE(row.is_object()) << month.out;
  EXPECT_EQ(row["punches_that_matter"][1]["category"], "3");
  EXPECT_TRUE(row["punches_that_matter"][1]["remark"].is_null());
  EXPECT_EQ(row["punches_that_matter"][0]["remark"], kq::to_utf8("上班"));
}

// Every answer that is not a score says why, in JSON and in text; a score's reason is its rules.
TEST_F(ExplainTest, EveryAnswerThatIsNoScoreSaysWhy) {
  database.exempt("X");
  database.assign("R", "S1");
  database.punch("R", "2007-01-04 08:40:00", "S1", "1");
  database.rule("早退", "N>=)", "-", "1");  // a condition the server cannot parse
  struct Case {
    std::string employee;
    int status;
    json reason;
  };
  const std::vector<Case> cases{
      {"X", 3, kq::to_utf8("exempt from clocking: listed in kqgl_mqry (免签人员编号)")},
      {"U", 4,
       "no shift on 2007-01-01: no punch that day, no standing assignment (kqgl_pdyy), and no earlier day in the "
       "period to take a shift from"},
      {"R", 5,
       kq::to_utf8("the server refused a statement after the rules of 迟到: the attendance tables can all be read, "
                   "so it may be a rule expression of kqgl_fsgz")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.employee);
    const kq::test::ToolRun as_json = explain(c.employee, "json");
    EXPECT_EQ(as_json.status, c.status) << as_json.err;
    EXPECT_EQ(json::parse(as_json.out)["reason"], c.reason);
    EXPECT_NE(explain(c.employee, "text").out.find("\nWhy: " + c.reason.get<std::string>() + "\n"), std::string::npos);
  }
}

// A 200 kB shift content would be repeated for every day: each text is cut at 1000 bytes.
TEST_F(ExplainTest, LongTextsAreCutWithANote) {
  database.exec("ALTER TABLE kqgl_bx MODIFY `班型内容` MEDIUMTEXT");
  const std::string content = "1,8时30分:" + std::string(200000, 'x');
  database.shift("L", "23456", content);
  database.assign("B", "L");
  const kq::test::ToolRun as_text = explain("B", "text");
  const kq::test::ToolRun as_json = explain("B", "json");
  const kq::test::ToolRun scored =
      kq::test::run_tool(kq::test::with_server({"score", "B", "--month", "2007-01"}, database.name()));
  EXPECT_EQ(as_text.status, scored.status) << as_text.err;
  EXPECT_LT(as_text.out.size(), 20000u);
  EXPECT_LT(as_json.out.size(), 60000u);
  EXPECT_NE(as_text.out.find(" texts longer than 1000 bytes were cut (the longest " + std::to_string(content.size()) +
                             " bytes)\n"),
            std::string::npos)
      << as_text.out.substr(as_text.out.size() - 300);
  const json explanation = json::parse(as_json.out);
  EXPECT_EQ(explanation["cut_texts"]["longest"], content.size());
  EXPECT_EQ(explanation["answer"].get<std::string>() + "\n", scored.out);
}

}  // namespace
