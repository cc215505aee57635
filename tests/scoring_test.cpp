// The scoring run end to end, through the exported routine, against the real test database.
#include <gtest/gtest.h>

#include <thread>

#include "data/stored_result.h"
#include "tests/support/host_trace.h"
#include "tests/support/module.h"
#include "tests/support/test_database.h"

namespace kq::test {
namespace {

class ScoringTest : public ::testing::Test {
 protected:
  TestDatabase db;
  Module module;

  std::string score(const char* employee, const char* from, const char* to, const char* op = "OP") {
    const char* answer = module.score(db.handle(), employee, op, datetime(from), datetime(to));
    return answer == nullptr ? "<null>" : answer;
  }

  // Rules that write the three counts into the score: late * 10000 + early * 100 + missed.
  void counting_rules() {
    db.full_score("0");
    db.rule("迟到", "1", "加", "N*10000");
    db.rule("早退", "1", "加", "N*100");
    db.rule("未打卡", "1", "加", "N");
  }
  static std::string counts(int late, int early, int missed) {
    return std::to_string(late * 10000 + early * 100 + missed);
  }

  // A Monday-to-Friday shift with a clock-in at 8:30 and a clock-out at 17:30.
  void day_shift() {
    db.shift("S1", "23456", "1,8时30分:2,17时30分");
    db.category("1", "上班");
    db.category("2", "下班");
  }
};

std::string day_punches(const std::string& key, const std::string& employee) {
  return "select * from kqgl_sxb where `打卡时间` like '" + key + "%' and `员工编号`='" + employee + "'";
}
const std::string assignment_e1 = "select * from kqgl_pdyy where `员工编号`='E1'";
const std::string shift_s1 = "select * from kqgl_bx where `id`='S1'";
const std::string category_statement = "select * from personmanage_sort where `分类项`='bxlb'";
std::string remark_of(const std::string& category) {
  return "select * from personmanage_sort where `类别编号`='" + category + "' and `分类项`='bxlb'";
}

TEST_F(ScoringTest, OneRequestEndToEndWithEveryHostCall) {
  day_shift();
  db.assign("E1", "S1");
  db.holiday("2007-01-03", "2007-01-03");
  db.punch("E1", "2007-01-01 08:29:00", "S1", "1");
  db.punch("E1", "2007-01-01 17:31:00", "S1", "2");
  db.punch("E1", "2007-01-02 08:31:00", "S1", "1");
  db.full_score("100.00");
  db.rule("迟到", "N>0", "减", "N*2");
  db.rule("未打卡", "N>=1 AND N<3", "减", "N");
  HostTrace trace;
  EXPECT_EQ(score("E1", "2007-01-01", "2007-01-03"), "97");

  const char* op = "OP";
  std::vector<std::string> expected = {report("001", op), report("003", op), report("002", op),
                                       count_call("select * from kqgl_mqry where `免签人员编号`='E1'")};
  auto shift_lookups = [&] {
    for (const char* column : {"工作日", "班型内容"}) {
      expected.push_back(lookup_call(shift_s1, column));
      expected.push_back(report("001", op));
    }
  };
  for (const std::string key : {"2007-01-01", "2007-01-02"}) {
    expected.insert(expected.end(), {report("003", op), count_call(day_punches(key, "E1")), report("001", op),
                                     lookup_call(day_punches(key, "E1"), "班型编号"), report("001", op)});
    shift_lookups();
    expected.insert(expected.end(), {count_call(day_punches(key, "E1")), report("001", op)});
  }
  expected.insert(expected.end(), {report("003", op), count_call(day_punches("2007-01-03", "E1")), report("001", op),
                                   count_call(assignment_e1), report("001", op), lookup_call(assignment_e1, "班型编号"),
                                   report("001", op)});
  shift_lookups();
  expected.insert(expected.end(), {log_call(op, "personmanage_sort|" + category_statement), report("001", op)});
  for (const auto& [category, punches] : std::vector<std::pair<std::string, int>>{{"1", 2}, {"2", 1}}) {
    expected.insert(expected.end(), {report("003", op), report("003", op)});
    for (int i = 0; i < punches; ++i) {
      expected.insert(expected.end(), {lookup_call(shift_s1, "班型内容"), report("001", op),
                                       lookup_call(remark_of(category), "类别备注"), report("001", op)});
    }
  }
  expected.insert(expected.end(), {lookup_call("select * from kqgl_qqfs", "全勤分数"), report("001", op)});
  EXPECT_EQ(trace.calls(), expected);
}

TEST_F(ScoringTest, JanuaryAtMidnightScoresTheWholeMonth) {
  day_shift();
  counting_rules();
  db.assign("E1", "S1");
  db.holiday("2007-01-01", "2007-01-01");
  // Every working day but the 2nd: both punches on time; the 2nd: late, early; the 3rd: nothing.
  for (int day = 4; day <= 31; ++day) {
    char date[16];
    std::snprintf(date, sizeof date, "2007-01-%02d", day);
    const int weekday = (day + 0) % 7;  // 0 for Sunday: 1 January 2007 was a Monday
    if (weekday == 0 || weekday == 6) continue;
    db.punch("E1", std::string(date) + " 08:30:00", "S1", "1");
    db.punch("E1", std::string(date) + " 17:30:00", "S1", "2");
  }
  db.punch("E1", "2007-01-02 08:45:00", "S1", "1");
  db.punch("E1", "2007-01-02 17:00:00", "S1", "2");
  EXPECT_EQ(score("E1", "2007-01-01", "2007-01-31"), counts(1, 1, 2));
}

TEST_F(ScoringTest, EachWayARunEnds) {
  const struct {
    const char* name;
    std::vector<std::string> damage;
    const char* answer;
  } cases[] = {
      {"completed", {}, "100"},
      {"holiday statement refused, even for an exempt employee",
       {"INSERT INTO kqgl_mqry (`免签人员编号`) VALUES ('E1')", "DROP TABLE kqgl_xxrq"}, ""},
      {"exempt", {"INSERT INTO kqgl_mqry (`免签人员编号`) VALUES ('E1')", "DELETE FROM kqgl_pdyy"}, "免签人员"},
      {"no shift on the first day", {"DELETE FROM kqgl_pdyy", "DELETE FROM kqgl_sxb"}, "未排班"},
      {"category statement refused", {"DROP TABLE personmanage_sort"}, ""},
      {"punch statement refused", {"ALTER TABLE kqgl_sxb CHANGE `班型类别` `类别` VARCHAR(64)"}, ""},
      {"rule statement refused", {"ALTER TABLE kqgl_fsgz CHANGE `类别名称` `名称` VARCHAR(64)"}, ""},
      {"evaluation refused", {"UPDATE kqgl_fsgz SET `符号表达式`='N >>> 1'"}, ""},
      {"amount refused", {"UPDATE kqgl_fsgz SET `分数表达式`='N +* 2'"}, ""},
      {"evaluation ended while its row is sent", {"UPDATE kqgl_fsgz SET `符号表达式`='(select 1 union select 2)>0'"}, ""},
      {"amount ended while its row is sent", {"UPDATE kqgl_fsgz SET `分数表达式`='(select 1 union select 2)'"}, ""},
      {"no full-attendance score: counted from 0", {"DELETE FROM kqgl_qqfs"}, "0"},
      {"exemption lookup refused", {"DROP TABLE kqgl_mqry"}, ""},
      {"assignment count refused", {"DELETE FROM kqgl_sxb", "DROP TABLE kqgl_pdyy"}, ""},
      {"shift lookup refused", {"DROP TABLE kqgl_bx"}, ""},
      {"full-attendance score lookup refused", {"DROP TABLE kqgl_qqfs"}, ""},
  };
  for (const auto& c : cases) {
    TestDatabase fresh;
    fresh.shift("S1", "1234567", "1,8时");
    fresh.category("1", "上班");
    fresh.assign("E1", "S1");
    fresh.punch("E1", "2007-01-01 08:00:00", "S1", "1");
    fresh.full_score("100");
    fresh.rule("迟到", "N=0", "减", "N");
    for (const std::string& statement : c.damage) fresh.exec(statement);
    const char* answer = module.score(fresh.handle(), "E1", "OP", datetime("2007-01-01"), datetime("2007-01-01"));
    EXPECT_STREQ(answer, c.answer) << c.name;
  }
}

TEST_F(ScoringTest, ExemptEmployeeIsNotWalked) {
  db.exempt("E1");
  HostTrace trace;
  EXPECT_EQ(score("E1", "2007-01-01", "2007-01-31"), "免签人员");
  EXPECT_EQ(trace.calls().size(), 3u);  // report 001, report 002, the count
}

TEST_F(ScoringTest, HolidayPeriodsListTheirDays) {
  db.shift("ALL", "1234567", "1,8时");
  db.assign("E1", "ALL");
  counting_rules();
  const struct {
    std::vector<std::pair<const char*, const char*>> periods;
    int holiday_days;
  } cases[] = {
      {{}, 0},
      {{{"2007-01-01", "2007-01-03"}}, 3},
      {{{"2007-01-05 09:00:00", "2007-01-05 09:00:00"}}, 1},
      {{{"2007-01-01 18:00:00", "2007-01-01 08:00:00"}}, 0},
      {{{"2007-01-01 18:00:00", "2007-01-03 08:00:00"}}, 2},
      {{{"2007-01-01 08:00:00", "2007-01-03 18:00:00"}}, 3},
      {{{"2007-01-02", "2007-01-01"}}, 0},
      {{{"2007-01-30", "2007-02-02"}}, 4},
      {{{"2006-12-30", "2007-01-02"}}, 2},
      {{{"2007-01-01", "2007-01-03"}, {"2007-01-02", "2007-01-04"}}, 4},
      {{{"2007年1月10日", "2007年1月11日12时"}}, 2},
      {{{"not a date", "neither"}}, 0},
      {{{"", ""}}, 0},
  };
  for (const auto& c : cases) {
    db.exec("DELETE FROM kqgl_xxrq");
    for (const auto& [start, end] : c.periods) db.holiday(start, end);
    EXPECT_EQ(score("E1", "2007-01-01", "2007-02-05"), counts(0, 0, 36 - c.holiday_days))
        << (c.periods.empty() ? "none" : c.periods[0].first);
  }
}

TEST_F(ScoringTest, WalkCoversTheCalendarDatesOfThePeriod) {
  db.shift("ALL", "1234567", "1,8时");
  db.assign("E1", "ALL");
  counting_rules();
  const struct {
    const char* from;
    const char* to;
    int days;
  } cases[] = {
      {"2007-01-01", "2007-01-31", 31},
      {"2007-01-01", "2007-01-31 23:59:59", 31},
      {"2007-01-01", "2007-01-31 12:00:00", 31},
      {"2007-01-01 18:00:00", "2007-01-31", 31},
      {"2007-01-01 18:00:00", "2007-01-01 08:00:00", 1},
      {"2007-12-31", "2008-01-01", 2},
      {"2007-01-02", "2007-01-01", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(score("E1", c.from, c.to), counts(0, 0, c.days)) << c.from << " " << c.to;
}

TEST_F(ScoringTest, AReversedPeriodCannotBeUnscheduled) {
  counting_rules();
  EXPECT_EQ(score("NOBODY", "2007-01-02", "2007-01-01"), counts(0, 0, 0));
}

TEST_F(ScoringTest, MissedPunchesAreThoseExpectedBeyondTheRecords) {
  db.shift("THREE", "1234567", "1,8时:2,12时:3,17时");
  db.shift("TWO", "1234567", "1,8时:2,17时");
  db.shift("ONE", "1234567", "1,8时");
  db.shift("NONE", "1234567", "");
  counting_rules();
  db.assign("A", "THREE");  // no punches on a counted day: 3
  db.assign("B", "TWO");    // four punches on day 1 and none on day 2: 0 + 2, never cancelled
  for (const char* t : {"08:00:00", "09:00:00", "12:00:00", "17:00:00"}) db.punch("B", std::string("2007-01-01 ") + t, "TWO", "9");
  db.assign("C", "ONE");    // content without ':' expects one punch
  db.assign("D", "NONE");   // empty content expects none
  db.assign("E", "GONE");   // a shift id that kqgl_bx does not hold is never counted
  EXPECT_EQ(score("A", "2007-01-01", "2007-01-01"), counts(0, 0, 3));
  EXPECT_EQ(score("B", "2007-01-01", "2007-01-02"), counts(0, 0, 2));
  EXPECT_EQ(score("C", "2007-01-01", "2007-01-02"), counts(0, 0, 2));
  EXPECT_EQ(score("D", "2007-01-01", "2007-01-02"), counts(0, 0, 0));
  EXPECT_EQ(score("E", "2007-01-01", "2007-01-02"), counts(0, 0, 0));
}

TEST_F(ScoringTest, ShiftComesFromPunchesThenAssignmentThenTheDayBefore) {
  db.shift("WEEKDAY", "23456", "1,8时");
  db.shift("ALL", "1234567", "1,8时:2,17时");
  counting_rules();
  // No assignment, no punch on the first day: unscheduled, even on a holiday or a Sunday.
  db.punch("P", "2007-01-02 08:00:00", "ALL", "9");
  EXPECT_EQ(score("P", "2007-01-01", "2007-01-05"), "未排班");
  EXPECT_EQ(score("P", "2006-12-31", "2007-01-05"), "未排班");
  db.holiday("2007-01-01", "2007-01-01");
  EXPECT_EQ(score("P", "2007-01-01", "2007-01-05"), "未排班");
  // From the first day's punch the shift carries on to the days without punches.
  EXPECT_EQ(score("P", "2007-01-02", "2007-01-04"), counts(0, 0, 1 + 2 + 2));
  // A punch names another shift; the assignment is read only on days without punches.
  db.assign("Q", "WEEKDAY");
  db.punch("Q", "2007-01-02 08:00:00", "ALL", "9");
  EXPECT_EQ(score("Q", "2007-01-01", "2007-01-03"), counts(0, 0, 0 + 1 + 1));
  // The first punch record of a day with an empty shift id: unscheduled, even with an assignment.
  db.assign("R", "WEEKDAY");
  db.punch("R", "2007-01-03 08:00:00", "", "9");
  db.punch("R", "2007-01-03 09:00:00", "ALL", "9");
  EXPECT_EQ(score("R", "2007-01-02", "2007-01-04"), "未排班");
  // A punch at 08:01 on the 5th belongs to the 5th and no other day.
  db.assign("S", "WEEKDAY");
  db.punch("S", "2007-01-05 08:01:00", "WEEKDAY", "9");
  EXPECT_EQ(score("S", "2007-01-04", "2007-01-06"), counts(0, 0, 1));
}

TEST_F(ScoringTest, LateAndEarlyByTheExactCategoryOfTheShiftEntry) {
  db.shift("S1", "1234567", "1,8时30分:3,17时30分");
  db.shift("S2", "1234567", "12,8时:2,9时");
  db.shift("S3", "1234567", "1,8时30分,x:3:2,17时");
  db.category("1", "上班");
  db.category("2", "下班");
  db.category("3", "下班");
  db.category("12", "上班");
  db.category("4", "上班 ");
  counting_rules();
  const struct {
    const char* name;
    const char* time;
    const char* shift;
    const char* category;
    int late, early;
  } cases[] = {
      {"clock-in at its moment", "2007-01-05 08:30:00", "S1", "1", 0, 0},
      {"clock-in one second after", "2007-01-05 08:30:01", "S1", "1", 1, 0},
      {"clock-in early is fine", "2007-01-05 07:00:00", "S1", "1", 0, 0},
      {"clock-out one second before", "2007-01-05 17:29:59", "S1", "3", 0, 1},
      {"category 3 matches 3, not the 30 of entry 1", "2007-01-05 17:40:00", "S1", "3", 0, 0},
      {"category 2 is not found inside 12", "2007-01-05 08:59:00", "S2", "2", 0, 1},
      {"category 12 matches its own entry", "2007-01-05 08:10:00", "S2", "12", 1, 0},
      {"no entry for the category: not checked", "2007-01-05 23:00:00", "S2", "1", 0, 0},
      {"an entry with text after a second comma does not read", "2007-01-05 23:00:00", "S3", "1", 0, 0},
      {"an entry without a comma is no entry", "2007-01-05 00:00:00", "S3", "3", 0, 0},
      {"the entry after them still counts", "2007-01-05 16:00:00", "S3", "2", 0, 1},
      {"a remark with a trailing blank matches neither", "2007-01-05 23:00:00", "S1", "4", 0, 0},
      {"the punch's own shift, not the assignment", "2007-01-05 08:05:00", "S2", "12", 1, 0},
      {"a shift that does not exist: not checked", "2007-01-05 23:00:00", "GONE", "1", 0, 0},
  };
  for (const auto& c : cases) {
    db.exec("DELETE FROM kqgl_sxb");
    db.exec("DELETE FROM kqgl_pdyy");
    db.assign("E1", "S1");
    db.punch("E1", c.time, c.shift, c.category);
    const std::string answer = score("E1", "2007-01-05", "2007-01-05");
    EXPECT_EQ(std::stoi(answer) / 100, c.late * 100 + c.early) << c.name << " (" << answer << ")";
  }
}

TEST_F(ScoringTest, PunchesOfThePeriodOnlyAndCategoriesAsListed) {
  db.shift("S1", "1234567", "1,8时");
  db.category("1", "上班");
  db.assign("E1", "S1");
  counting_rules();
  db.punch("E1", "2007-01-31 23:59:59", "S1", "1");  // read: late
  db.punch("E1", "2007-02-01 00:00:00", "S1", "1");  // the day after: not read
  db.punch("E1", "2006-12-31 23:59:59", "S1", "1");  // the day before: not read
  EXPECT_EQ(std::stoi(score("E1", "2007-01-31", "2007-01-31")) / 10000, 1);
  db.category("1", "上班");  // listed twice: walked twice
  EXPECT_EQ(std::stoi(score("E1", "2007-01-31", "2007-01-31")) / 10000, 2);
  db.exec("DELETE FROM personmanage_sort");
  db.category("1", "上班", "other");  // no bxlb rows: nothing counted
  HostTrace trace;
  EXPECT_EQ(std::stoi(score("E1", "2007-01-31", "2007-01-31")) / 10000, 0);
  for (const std::string& call : trace.calls()) EXPECT_EQ(call.find("类别备注"), std::string::npos);
}

TEST_F(ScoringTest, ScoreRules) {
  db.shift("S1", "1234567", "1,8时");
  db.category("1", "上班");
  db.assign("E1", "S1");
  // One late punch (count 1) and, on 2 days with one entry each and one punch, no missed punch.
  db.punch("E1", "2007-01-01 09:00:00", "S1", "1");
  db.punch("E1", "2007-01-02 08:00:00", "S1", "1");
  const struct {
    const char* name;
    const char* full;
    std::vector<std::array<const char*, 4>> rules;
    const char* answer;
  } cases[] = {
      {"no rule applies: the score as read", "100.00", {{"迟到", "N>5", "减", "1"}}, "100.00"},
      {"minus 2", "100.00", {{"迟到", "N>0", "减", "2"}}, "98"},
      {"a rule that is just N holds for a count of 1", "100", {{"迟到", "N", "减", "3"}}, "97"},
      {"early-leave rules take the early count, 0 here", "100", {{"早退", "N>0", "减", "3"}}, "100"},
      {"first of two holding rules", "100", {{"迟到", "N>=1", "减", "1"}, {"迟到", "N=1", "减", "50"}}, "99"},
      {"AND and CASE keep their letters", "100",
       {{"迟到", "N>=1 AND N<5", "减", "CASE WHEN N>0 THEN 4 ELSE 0 END"}}, "96"},
      {"加 adds", "100", {{"迟到", "1", "加", "N*5"}}, "105"},
      {"a negative amount with 加 lowers", "100", {{"迟到", "1", "加", "-7"}}, "93"},
      {"a negative amount with 减 raises", "100", {{"迟到", "1", "减", "-7"}}, "107"},
      {"an empty sign subtracts", "100", {{"迟到", "1", "", "1"}}, "99"},
      {"any other sign subtracts", "100", {{"迟到", "1", "加 ", "1"}}, "99"},
      {"blocks chain", "100", {{"迟到", "1", "减", "2"}, {"早退", "1", "减", "3"}, {"未打卡", "N=0", "减", "1"}}, "94"},
      {"a condition of 2 does not hold", "100", {{"迟到", "N+1", "减", "1"}}, "100"},
      {"a fraction keeps its digits", "99.5", {{"迟到", "1", "减", "2"}}, "97.5"},
      {"empty full score, no rule", "", {{"迟到", "N>5", "减", "1"}}, ""},
      {"empty full score counts from 0", "", {{"迟到", "1", "减", "2"}}, "-2"},
      {"a rule of another kind is never read", "100", {{"旷工", "1", "减", "2"}}, "100"},
      {"a syntax error in a rule answers nothing", "100", {{"迟到", "N >", "减", "2"}}, ""},
      {"a NULL condition does not hold", "100", {{"迟到", "NULL", "减", "2"}}, "100"},
      {"a quoted N stays a text", "100", {{"迟到", "'N'='N'", "减", "2"}}, "98"},
  };
  for (const auto& c : cases) {
    db.exec("DELETE FROM kqgl_fsgz");
    db.exec("DELETE FROM kqgl_qqfs");
    db.full_score(c.full);
    for (const auto& rule : c.rules) db.rule(rule[0], rule[1], rule[2], rule[3]);
    EXPECT_EQ(score("E1", "2007-01-01", "2007-01-02"), c.answer) << c.name;
  }
}

TEST_F(ScoringTest, RunsKeepNothingButTheOperator) {
  day_shift();
  counting_rules();
  db.assign("E1", "S1");
  db.exempt("X");
  const std::string first = score("E1", "2007-01-01", "2007-01-31");
  EXPECT_EQ(score("X", "2007-01-01", "2007-01-31", "OP2"), "免签人员");
  HostTrace trace;
  module.version_info();
  EXPECT_EQ(trace.calls().back(), report("004", "OP2"));
  EXPECT_EQ(score("E1", "2007-01-01", "2007-01-31", "OP3"), first);
  EXPECT_EQ(trace.calls()[1], report("001", "OP3"));
  EXPECT_EQ(score("NOBODY", "2007-01-01", "2007-01-31", "OP4"), "未排班");
  module.version_info();
  EXPECT_EQ(trace.calls().back(), report("004", "OP4"));
}

TEST_F(ScoringTest, BadDataGetsADefinedAnswer) {
  db.shift("S'1", "1234567", "");
  db.shift("S2", "abc", "::");
  db.category("1'", "上班");
  db.assign("O'Neil", "S'1");
  db.punch("O'Neil", "2007-01-01 09:00:00", "S'1", "1'");
  db.assign("B\\", "S2");
  counting_rules();
  EXPECT_EQ(score("O'Neil", "2007-01-01", "2007-01-03"), counts(0, 0, 0));
  EXPECT_EQ(score("B\\", "2007-01-01", "2007-01-03"), counts(0, 0, 0));
  db.exec("ALTER TABLE kqgl_sxb MODIFY `打卡时间` VARCHAR(64)");
  db.shift("S3", "1234567", "1,8时");
  db.assign("T", "S3");
  db.punch("T", "2007-01-01 garbage", "S3", "1'");
  EXPECT_EQ(score("T", "2007-01-01", "2007-01-01"), counts(0, 0, 0));
  EXPECT_EQ(db.value("select count(*) from information_schema.tables where table_schema=database()"), "8");
}

// A connection killed in the middle of a run ends it with "", not with a claim about the data.
TEST_F(ScoringTest, ALostConnectionEndsTheRunWithNothing) {
  day_shift();
  db.rule("迟到", "1", "减", "1");
  db.full_score("100");
  // The exemption lookup sleeps long enough to be killed during it.
  db.exec("DROP TABLE kqgl_mqry");
  db.exec("CREATE VIEW kqgl_mqry AS SELECT SLEEP(5) AS `免签人员编号`");
  const std::string thread_id = db.value("SELECT CONNECTION_ID()");
  std::thread killer([&] {
    const support::ConnectionPointer admin = connect_to_test_server();
    for (int i = 0; i < 100; ++i) {
      const std::string state = "SELECT COUNT(*) FROM information_schema.processlist WHERE id=" + thread_id +
                                " AND info LIKE '%kqgl_mqry%'";
      mysql_query(admin.get(), state.c_str());
      const StoredResult result(mysql_store_result(admin.get()));
      MYSQL_ROW row = result ? mysql_fetch_row(result.get()) : nullptr;
      if (row != nullptr && std::string(row[0]) == "1") break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    mysql_query(admin.get(), ("KILL CONNECTION " + thread_id).c_str());
  });
  const std::string answer = score("E1", "2007-01-01", "2007-01-31");
  killer.join();
  EXPECT_EQ(answer, "");
}

}  // namespace
}  // namespace kq::test
