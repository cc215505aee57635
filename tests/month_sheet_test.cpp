// The month sheet against the real test server: its answers are the exported routine's, for
// every employee of a demo month; its days, counts and points are what the run found.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>

#include "data/text_encoding.h"
#include "host/demo/demo_data.h"
#include "report/employee_record.h"
#include "report/sheet_builder.h"
#include "report/sheet_text.h"
#include "scoring/scoring_run.h"
#include "tests/support/module.h"
#include "tests/support/test_database.h"

namespace kq::test {
namespace {

using report::AnswerKind;
using report::DayStatus;
using report::EmployeeSheet;

report::SheetPeriod period(const char* from, const char* to) { return {datetime(from), datetime(to)}; }

// The employee's record, scored on the handle with the module's reads.
std::string record_of(int32_t handle, const std::string& employee, const report::SheetPeriod& period) {
  report::EmployeeScore score;
  score.answer = score_attendance(handle, employee, "OP", period.start, period.end, &score.findings);
  score.ok = true;
  std::string record;
  report::append_record(record, employee, score);
  return record;
}

// The record's whole sheet; its sheet of counts, which the table and CSV read, must be the same
// but for the days and the punches.
EmployeeSheet sheet_of(std::string_view record, const report::SheetPeriod& period) {
  const std::optional<report::EmployeeRecord> taken = report::take_record(record);
  EXPECT_TRUE(taken && record.empty());
  if (!taken) return {};
  const EmployeeSheet whole = report::sheet_of(*taken, period);
  EmployeeSheet without_details = whole;
  without_details.days.clear();
  without_details.punches.clear();
  EXPECT_EQ(report::sheet_of(*taken, period, report::SheetParts::counts), without_details);
  return whole;
}

int32_t sum_of(const EmployeeSheet& sheet, int32_t report::SheetDay::*field) {
  return std::accumulate(sheet.days.begin(), sheet.days.end(), 0,
                         [field](int32_t sum, const report::SheetDay& day) { return sum + day.*field; });
}

TEST(MonthSheetTest, AnswersAreTheExportedRoutinesForEveryEmployeeOfAMonth) {
  TestDatabase db;
  demo::write_demo_database({20, 2, 2007, 2007, 1}, [&db](std::string_view statement) { db.exec(statement); });
  const Module module;
  const report::SheetPeriod january = period("2007-01-01", "2007-01-31");
  std::set<AnswerKind> kinds;
  for (int i = 1; i <= 21; ++i) {  // E0021 has no record at all
    const std::string employee = demo::employee_id(i);
    SCOPED_TRACE(employee);
    const std::string record = record_of(db.handle(), employee, january);
    const EmployeeSheet sheet = sheet_of(record, january);
    const char* answer = module.score(db.handle(), employee.c_str(), "OP", january.start, january.end);
    EXPECT_EQ(sheet.answer, to_utf8(answer));
    kinds.insert(sheet.kind);
    ASSERT_EQ(sheet.days.size(), 31u);
    EXPECT_EQ(sheet.period_days, 31);
    EXPECT_EQ(sheet.days.front().date, "2007-01-01");
    EXPECT_EQ(sheet.days.back().date, "2007-01-31");
    EXPECT_EQ(sum_of(sheet, &report::SheetDay::late), sheet.late);
    EXPECT_EQ(sum_of(sheet, &report::SheetDay::early), sheet.early);
    EXPECT_EQ(sum_of(sheet, &report::SheetDay::missing), sheet.missed);
    if (sheet.kind == AnswerKind::score && !sheet.rules.empty()) {
      const int64_t points = std::accumulate(sheet.rules.begin(), sheet.rules.end(), int64_t{0},
                                             [](int64_t sum, const report::SheetRuleBlock& b) { return sum + b.points; });
      EXPECT_EQ(std::stod(sheet.full_score) + static_cast<double>(points), std::stod(sheet.answer));
    }
    for (std::size_t cut = 0; cut < record.size(); cut += 7) {
      std::string_view short_record = std::string_view(record).substr(0, cut);
      EXPECT_EQ(report::take_record(short_record), std::nullopt) << cut;
    }
  }
  EXPECT_EQ(kinds, (std::set<AnswerKind>{AnswerKind::score, AnswerKind::exempt, AnswerKind::unscheduled}));
}

// Monday 1 to Saturday 6 January 2007, a Monday-to-Friday shift with two punches a day.
class MonthSheetDaysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.office_company();
    db.rule("迟到", "N>0", "减", "N*2");
    db.rule("早退", "N>0", "减", "N*3");
    db.rule("未打卡", "N>5", "减", "10");
    db.rule("未打卡", "N>0", "加", "-N");
  }

  EmployeeSheet sheet_of(const char* employee) const {
    const report::SheetPeriod days = period("2007-01-01", "2007-01-06");
    return test::sheet_of(record_of(db.handle(), employee, days), days);
  }

  TestDatabase db;
};

TEST_F(MonthSheetDaysTest, EachDayHasItsStatusAndItsPunches) {
  db.assign("E1", "S1");
  db.holiday("2007-01-03", "2007-01-03");
  db.punch("E1", "2007-01-01 08:29:00", "S1", "1");
  db.punch("E1", "2007-01-01 17:31:00", "S1", "2");
  db.punch("E1", "2007-01-02 08:31:00", "S1", "1");  // late, the clock-out missing
  db.punch("E1", "2007-01-05 08:00:00", "S1", "1");
  db.punch("E1", "2007-01-05 17:00:00", "S1", "2");  // early
  db.punch("E1", "2007-01-06 09:00:00", "S1", "1");  // a Saturday: not counted, but late
  const EmployeeSheet sheet = sheet_of("E1");

  const std::vector<DayStatus> statuses{DayStatus::complete, DayStatus::missing, DayStatus::holiday,
                                        DayStatus::missing,  DayStatus::complete, DayStatus::not_working};
  const std::vector<int32_t> missing{0, 1, 0, 2, 0, 0}, late{0, 1, 0, 0, 0, 1}, early{0, 0, 0, 0, 1, 0};
  ASSERT_EQ(sheet.days.size(), statuses.size());
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    SCOPED_TRACE(sheet.days[i].date);
    EXPECT_EQ(sheet.days[i].status, statuses[i]);
    EXPECT_EQ(sheet.days[i].missing, missing[i]);
    EXPECT_EQ(sheet.days[i].late, late[i]);
    EXPECT_EQ(sheet.days[i].early, early[i]);
    EXPECT_EQ(sheet.days[i].shift, "S1");
  }
  EXPECT_EQ(sheet.days[1].expected, 2);
  EXPECT_EQ(sheet.days[1].actual, 1);
  EXPECT_EQ(sheet.kind, AnswerKind::score);
  EXPECT_EQ(sheet.answer, "90");  // 100 - 2 * 2 (late) - 3 * 1 (early) + -3 (missed)
  EXPECT_EQ(sheet.late, 2);
  EXPECT_EQ(sheet.early, 1);
  EXPECT_EQ(sheet.missed, 3);
  EXPECT_EQ(sheet.working_days, 5);
  EXPECT_EQ(sheet.holidays_on_working_days, 1);
  EXPECT_EQ(sheet.days_missing_punches, 2);
  ASSERT_EQ(sheet.rules.size(), 3u);
  EXPECT_EQ(sheet.rules[0].kind, to_utf8("迟到"));
  EXPECT_EQ(sheet.rules[0].points, -4);
  EXPECT_EQ(sheet.rules[1].points, -3);
  EXPECT_EQ(sheet.rules[2].rule, 2);  // the second rule of its block held
  EXPECT_EQ(sheet.rules[2].condition, "3>0");
  EXPECT_EQ(sheet.rules[2].points, -3);
  EXPECT_EQ(sheet.rules[2].score_before, "93");
}

TEST_F(MonthSheetDaysTest, TheDayWithoutAShiftEndsTheWalk) {
  db.punch("E2", "2007-01-02 08:30:00", "S1", "1");  // nothing on the first day
  db.exempt("E3");
  const EmployeeSheet unscheduled = sheet_of("E2"), exempt = sheet_of("E3");
  EXPECT_EQ(unscheduled.kind, AnswerKind::unscheduled);
  EXPECT_EQ(unscheduled.days[0].status, DayStatus::no_shift);
  EXPECT_EQ(unscheduled.days[1].status, DayStatus::not_walked);
  EXPECT_TRUE(unscheduled.rules.empty());
  EXPECT_EQ(exempt.kind, AnswerKind::exempt);
  for (const report::SheetDay& day : exempt.days) EXPECT_EQ(day.status, DayStatus::not_walked);
}

// The month keeps its records in a file: their sheets come back whole and in order, as often as
// asked, also those larger than the file's read buffer and those that straddle its blocks.
TEST(MonthSheetTest, SheetsComeBackInOrderFromTheTemporaryFile) {
  const report::SheetPeriod january = period("2007-01-01", "2007-01-31");
  report::MonthSheet month(january);
  std::vector<EmployeeSheet> added;
  for (int i = 0; i < 3000; ++i) {
    report::EmployeeScore score;
    score.ok = i % 7 != 0;
    score.answer = std::to_string(i);
    score.failure = std::string(static_cast<std::size_t>(i % 997) * 3, 'x');
    if (i == 1505) score.failure.assign(3u << 20, 'y');
    WalkedDay day;
    day.date_key = "2007-01-01";
    day.working_day = true;
    day.expected = day.actual = i;
    score.findings.walked_day(day);
    std::string record;
    report::append_record(record, demo::employee_id(i), score);
    std::string_view bytes = record;
    month.add(*report::take_record(bytes));
    added.push_back(sheet_of(record, january));
  }
  EXPECT_EQ(month.size(), added.size());
  EXPECT_EQ(month.count(AnswerKind::failed), 429u);
  EXPECT_EQ(added[1].days[0].expected, 1);
  EXPECT_EQ(added[1505].failure.size(), 3u << 20);
  for (int pass = 0; pass < 2; ++pass) {
    std::size_t read = 0;
    month.for_each([&](const EmployeeSheet& sheet) { EXPECT_EQ(sheet, added.at(read++)); });
    EXPECT_EQ(read, added.size());
  }
}

// On a narrow terminal the table leaves out columns from the right, never the employee, the
// answer and its kind, and no line is wider than asked unless those three are.
TEST(MonthSheetTest, TableFitsTheWidthAskedFor) {
  report::MonthSheet month(period("2007-01-01", "2007-01-31"));
  report::EmployeeScore score;
  score.ok = true;
  score.answer = "98";
  std::string record;
  report::append_record(record, "E0001", score);
  std::string_view bytes = record;
  month.add(*report::take_record(bytes));
  for (const std::size_t width : {0u, 200u, 60u, 30u, 5u}) {
    SCOPED_TRACE(width);
    std::string text;
    const std::size_t shown = report::write_month_table(month, {width}, [&text](std::string_view piece) { text += piece; });
    const std::string head = text.substr(0, text.find('\n'));
    EXPECT_EQ(head.rfind("employee  answer  status", 0), 0u) << head;
    if (width == 0 || width == 200) {
      EXPECT_EQ(shown, report::table_columns());
    }
    if (width == 5) {
      EXPECT_EQ(shown, 3u);
    }
    if (width == 30 || width == 60) {
      EXPECT_LT(shown, report::table_columns());
      EXPECT_LE(head.size(), width);
    }
    std::size_t columns = 0;
    for (std::size_t at = 0; at != std::string::npos; at = head.find_first_not_of(' ', head.find(' ', at))) ++columns;
    EXPECT_EQ(columns, shown) << head;
  }
}

}  // namespace
}  // namespace kq::test
