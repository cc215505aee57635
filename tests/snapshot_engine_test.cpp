// The month snapshot engine against the module's own reads, on the same database: every
// employee gets the same answer and the same findings, on the demo data and on random months
// full of traps, whatever the punch time's type and the tables' character set; and where the
// chunk's rows could answer a read otherwise, the engine sends the module's own statement.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>

#include "data/datetime.h"
#include "data/schema.h"
#include "data/stored_result.h"
#include "host/demo/demo_data.h"
#include "report/snapshot_engine.h"
#include "scoring/scoring_run.h"
#include "scoring/statements.h"
#include "tests/support/module.h"
#include "tests/support/sent_statements.h"
#include "tests/support/statement_fault.h"
#include "tests/support/test_database.h"

namespace kq::test {
namespace {

using OwnConnection = support::ConnectionPointer;

// Every id that names an employee anywhere, in GBK, as the server returns them.
std::vector<std::string> employees_of(const TestDatabase& db) {
  const std::string statement =
      "SELECT `员工编号` FROM kqgl_pdyy UNION ALL SELECT `员工编号` FROM kqgl_sxb UNION ALL "
      "SELECT `免签人员编号` FROM kqgl_mqry";
  if (mysql_query(db.connection(), statement.c_str()) != 0) throw std::runtime_error(mysql_error(db.connection()));
  const StoredResult result(mysql_store_result(db.connection()));
  std::set<std::string> ids;
  while (MYSQL_ROW row = mysql_fetch_row(result.get())) ids.emplace(row[0], mysql_fetch_lengths(result.get())[0]);
  return {ids.begin(), ids.end()};
}

std::vector<report::EmployeeScore> snapshot_scores(const TestDatabase& db, const std::vector<std::string>& employees,
                                                   double start, double end) {
  const OwnConnection connection(connect_to_test_server(db.name()));
  std::vector<report::EmployeeScore> scores(employees.size());
  report::SnapshotEngine engine(connection.get(), "OP", start, end);
  engine.score(employees, [&](std::size_t i, report::EmployeeScore&& score) { scores.at(i) = std::move(score); });
  return scores;
}

// Scores every employee with both engines and expects the same answers and findings; keeps the
// statements that the snapshot engine sent in `snapshot_sent` when it is given.
void expect_same_scores(const TestDatabase& db, const char* from, const char* to,
                        std::vector<std::string>* snapshot_sent = nullptr) {
  const double start = datetime(from), end = datetime(to);
  const std::vector<std::string> employees = employees_of(db);
  ASSERT_FALSE(employees.empty());
  std::optional<SentStatements> sent;
  if (snapshot_sent != nullptr) sent.emplace();
  const std::vector<report::EmployeeScore> snapshot = snapshot_scores(db, employees, start, end);
  if (sent) {
    *snapshot_sent = sent->taken();
    sent.reset();
  }
  int differing = 0;
  for (std::size_t i = 0; i < employees.size() && differing < 3; ++i) {
    report::RunFindings module_findings;
    const std::string answer = score_attendance(db.handle(), employees[i], "OP", start, end, &module_findings);
    ASSERT_TRUE(snapshot[i].ok) << employees[i] << ": " << snapshot[i].failure;
    const bool same = snapshot[i].answer == answer &&
                      snapshot[i].findings.description() == module_findings.description();
    EXPECT_EQ(snapshot[i].answer, answer) << "employee " << employees[i] << ", " << from << " to " << to;
    EXPECT_EQ(snapshot[i].findings.description(), module_findings.description()) << "employee " << employees[i];
    differing += same ? 0 : 1;
  }
}

void fill_demo(const TestDatabase& db, int employees, int months) {
  demo::DemoOptions options;
  options.employees = employees;
  options.months = months;
  demo::write_demo_database(options, [&db](std::string_view statement) { db.exec(statement); });
}

TEST(SnapshotEngineTest, DemoCompanyOverSeveralMonthsAndPeriods) {
  TestDatabase db;
  fill_demo(db, 48, 3);
  db.holiday("2006-12-30", "2007-01-02");
  db.holiday("2007-01-30 12:00:00", "2007-02-02 08:00:00");
  for (const auto& [from, to] : {std::pair{"2007-01-01", "2007-01-31"}, {"2007-02-01", "2007-02-28"},
                                 {"2007-03-01", "2007-03-31"}, {"2007-01-25", "2007-02-20"},
                                 {"2007-01-01 18:00:00", "2007-01-31 23:59:59"}, {"2007-02-10", "2007-02-01"}}) {
    expect_same_scores(db, from, to);
  }
}

TEST(SnapshotEngineTest, DemoCompanyOfMoreThanOneChunk) {
  TestDatabase db;
  fill_demo(db, 300, 1);
  expect_same_scores(db, "2007-01-01", "2007-01-31");
}

std::string january_time(int day, int hour, int minute) {
  char text[32];
  std::snprintf(text, sizeof text, "2007-01-%02d %02d:%02d:00", day, hour, minute);
  return text;
}

bool weekend_in_january(int day) {
  return weekday_number(datetime(january_time(day, 0, 0).c_str())) % 7 < 2;
}

// How a random trap month stores its tables.
enum class Storage { gbk_text_times, datetime_times, utf8mb4_tables };

// A month that tries every way of reading differently from the module's own statements.
class TrapMonth {
 public:
  // `months`: the punches of that many months from January on.
  TrapMonth(const TestDatabase& db, unsigned seed, Storage storage, int months = 1)
      : db_(db), random_(seed), storage_(storage), months_(months), broken_rule_(seed % 2 == 0),
        many_rows_rule_(seed % 3 == 0) {}

  void fill() {
    db_.exec("ALTER TABLE kqgl_bx DROP PRIMARY KEY");
    if (storage_ == Storage::datetime_times) db_.exec("ALTER TABLE kqgl_sxb MODIFY `打卡时间` DATETIME NULL");
    shifts();
    categories();
    holidays();
    rules();
    for (const std::string& employee : employees_) {
      for (int month = 1; month <= months_; ++month) employee_month(employee, month);
    }
    regular_month("E5");
    db_.exempt(pick(employees_));
    db_.exempt(pick(employees_));
    if (storage_ == Storage::utf8mb4_tables) {
      for (const char* table : schema::attendance_tables) {
        db_.exec(std::string("ALTER TABLE ") + table + " CONVERT TO CHARACTER SET utf8mb4");
      }
    }
  }

 private:
  std::string pick(const std::vector<std::string>& choices) {
    return choices[std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(random_)];
  }
  bool chance(double p) { return std::bernoulli_distribution(p)(random_); }
  int number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  void shifts() {
    db_.shift("S1", "23456", "1,8时30分:2,17时30分");
    db_.shift("s1 ", "1234567", "1,9时:2,18时");  // the same id as S1 to the server's collation
    db_.shift("S2", "23456", "");
    db_.shift("S3", "1234567", "3,13时");
    db_.shift("S4", "2345", "1,8时:3,12时:4,13时:2,17时30分");
    db_.shift("S4", "2345", "1,8时:3,12时:4,13时:2,17时30分");  // duplicated alike
    db_.shift("O'K\\", "7", "1,7时");
  }

  void categories() {
    db_.category("1", "上班");
    db_.category("2", "下班");
    db_.category("3", "上班");
    db_.category("4", "午休");
    db_.category("1", "上班");  // walked twice
    db_.category("a", "下班 ");
  }

  void holidays() {
    db_.holiday("2007-01-01", "2007-01-01");
    db_.holiday("2006-12-31 18:00:00", "2007-01-02 08:00:00");
    db_.holiday("2007-01-20", "2007-01-18");
    db_.holiday("2007-01-29 12:00:00", "2007-02-01 18:00:00");
  }

  void rules() {
    db_.full_score(chance(0.5) ? "100.00" : "98");
    db_.rule("迟到", "N=0", "加", "2");
    db_.rule("迟到", "N>=1 AND N<3", "减", "N*2");
    db_.rule("迟到", "N>=3", "", "CASE WHEN N>5 THEN 10 ELSE N*2 END");
    db_.rule("早退", "N>0 AND (SELECT COUNT(*) FROM kqgl_bx) > 0", "减", "N*3");  // reads a table
    db_.rule("早退", "N>0", "加", "N*100");  // never reached: the first that holds applies
    // Refused while its row is evaluated: the subquery selects many rows.
    if (many_rows_rule_) db_.rule("早退", "N=0 AND (SELECT `id` FROM kqgl_sxb) > 0", "加", "1");
    db_.rule("未打卡", "N=0", "加", "1");
    db_.rule("未打卡", broken_rule_ ? "N>= AND 2" : "N>=1 AND N<=2", "减", "N");
    db_.rule("未打卡", "N>2", "扣", "CASE WHEN N>10 THEN 20 ELSE N*2 END");
  }

  std::string time_text(int month, int day, int hour, int minute) {
    char text[32];
    const bool plain = storage_ == Storage::datetime_times || !chance(0.03);
    if (plain) {
      std::snprintf(text, sizeof text, "2007-%02d-%02d %02d:%02d:%02d", month, day, hour, minute, number(0, 59));
    } else if (chance(0.5)) {
      std::snprintf(text, sizeof text, "2007-%02d-%02d", month, day);
    } else {
      std::snprintf(text, sizeof text, "2007-%d-%d %d:%02d", month, day, hour, minute);
    }
    return text;
  }

  void employee_month(const std::string& employee, int month) {
    const std::vector<std::string> shift_ids = {"S1", "s1", "S2", "S3", "S4", "SX", "O'K\\", ""};
    if (month == 1 && chance(0.8)) db_.assign(employee, pick(shift_ids));
    if (month == 1 && chance(0.1)) db_.assign(employee, pick(shift_ids));
    const std::vector<std::string> categories = {"1", "2", "3", "4", "a", "9"};
    for (int day = 1; day <= (month == 1 ? 31 : 28); ++day) {
      if (!chance(0.7)) continue;
      const std::string shift = chance(0.9) ? "S1" : pick(shift_ids);
      const int punches = number(0, 3);
      for (int p = 0; p < punches; ++p) {
        const std::string time = time_text(month, day, number(7, 18), number(0, 59));
        const std::string category = pick(categories);
        db_.punch(chance(0.95) ? employee : pick(employees_), time, chance(0.9) ? shift : pick(shift_ids), category);
        if (chance(0.05)) db_.punch(employee, time, shift, category);  // a duplicate
      }
    }
  }

  // Every working day's two punches, now and then a minute late or early.
  void regular_month(const std::string& employee) {
    db_.assign(employee, "S1");
    for (int day = 1; day <= 31; ++day) {
      if (weekend_in_january(day)) continue;
      db_.punch(employee, january_time(day, 8, chance(0.1) ? 31 : 29), "S1", "1");
      db_.punch(employee, january_time(day, 17, chance(0.1) ? 29 : 31), "S1", "2");
    }
  }

  const TestDatabase& db_;
  std::mt19937 random_;
  Storage storage_;
  int months_;
  bool broken_rule_;
  bool many_rows_rule_;
  const std::vector<std::string> employees_ = {
      "E1", "e1", "E1 ", "E2", "O'Brien", "back\\slash", "\x95\x5c", "\xd5\xc5\xc8\xfd", "E\"3", " E4", "E5", ""};
};

TEST(SnapshotEngineTest, RandomTrapMonths) {
  for (const Storage storage : {Storage::gbk_text_times, Storage::datetime_times, Storage::utf8mb4_tables}) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE("storage " + std::to_string(static_cast<int>(storage)) + ", seed " + std::to_string(seed));
      TestDatabase db;
      TrapMonth(db, seed, storage).fill();
      expect_same_scores(db, "2007-01-01", "2007-01-31");
      expect_same_scores(db, "2006-12-25", "2007-02-05");
    }
  }
}

// The twelve months of 2007, each as a host hands it to the module: its first day to its last.
std::vector<report::ScoredPeriod> months_of_2007() {
  const auto first_day = [](int month) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-01", 2007 + (month - 1) / 12, (month - 1) % 12 + 1);
    return datetime(text);
  };
  std::vector<report::ScoredPeriod> months;
  for (int month = 1; month <= 12; ++month) months.push_back({first_day(month), first_day(month + 1) - 1});
  return months;
}

// The year's months scored from one snapshot, each employee in the months chosen for it: the
// scores come employee by employee, month by month, and each is the module's for that month alone.
void expect_same_year_scores(const TestDatabase& db, const report::PeriodChoice& wanted) {
  const std::vector<report::ScoredPeriod> months = months_of_2007();
  const std::vector<std::string> employees = employees_of(db);
  ASSERT_FALSE(employees.empty());
  std::vector<std::pair<std::size_t, std::size_t>> order, expected_order;
  std::vector<report::EmployeeScore> scores;
  {
    const OwnConnection connection(connect_to_test_server(db.name()));
    report::SnapshotEngine engine(connection.get(), "OP", months);
    engine.score_periods(employees, wanted, [&](std::size_t employee, std::size_t month, report::EmployeeScore&& score) {
      order.emplace_back(employee, month);
      scores.push_back(std::move(score));
    });
  }
  for (std::size_t i = 0; i < employees.size(); ++i) {
    for (std::size_t month = 0; month < months.size(); ++month) {
      if (wanted(i, month)) expected_order.emplace_back(i, month);
    }
  }
  ASSERT_EQ(order, expected_order);
  int differing = 0;
  for (std::size_t r = 0; r < order.size() && differing < 3; ++r) {
    const auto [i, month] = order[r];
    SCOPED_TRACE("employee " + employees[i] + ", month " + std::to_string(month + 1));
    report::RunFindings module_findings;
    const std::string answer =
        score_attendance(db.handle(), employees[i], "OP", months[month].start, months[month].end, &module_findings);
    ASSERT_TRUE(scores[r].ok) << scores[r].failure;
    EXPECT_EQ(scores[r].answer, answer);
    EXPECT_EQ(scores[r].findings.description(), module_findings.description());
    differing += scores[r].answer == answer && scores[r].findings.description() == module_findings.description() ? 0 : 1;
  }
}

TEST(SnapshotEngineTest, YearOfMonthsFromOneSnapshot) {
  {
    SCOPED_TRACE("demo company of more than one chunk");
    TestDatabase db;
    fill_demo(db, 300, 2);
    db.holiday("2007-01-30 12:00:00", "2007-02-02 08:00:00");
    expect_same_year_scores(db, [](std::size_t employee, std::size_t month) { return (employee + month) % 6 == 0; });
  }
  for (const Storage storage : {Storage::gbk_text_times, Storage::datetime_times, Storage::utf8mb4_tables}) {
    SCOPED_TRACE("trap months, storage " + std::to_string(static_cast<int>(storage)));
    TestDatabase db;
    TrapMonth(db, 7, storage, 3).fill();
    expect_same_year_scores(db, [](std::size_t employee, std::size_t month) { return (employee + month) % 4 != 0; });
  }
}

// More punch categories than one column of the chunk's condition bits holds, in a month and in a
// year: the shift clocks in and out by the last two categories, whose bits come in a later column.
TEST(SnapshotEngineTest, MoreCategoriesThanOneColumnOfConditionsHolds) {
  TestDatabase db;
  for (int k = 0; k < 62; ++k) db.category("k" + std::to_string(100 + k), k % 2 == 0 ? "上班" : "下班");
  db.shift("SK", "1234567", "k160,8时30分:k161,17时30分");
  db.full_score("100");
  db.rule("迟到", "N>0", "减", "N*2");
  db.rule("早退", "N>0", "减", "N*3");
  db.rule("未打卡", "N>0", "减", "N");
  for (const char* employee : {"E1", "E2", "E3"}) db.assign(employee, "SK");
  for (const int month : {1, 6}) {
    for (int day = 1; day <= 28; ++day) {
      char in[32], out[32];
      std::snprintf(in, sizeof in, "2007-%02d-%02d 08:%02d:00", month, day, 20 + day % 20);
      std::snprintf(out, sizeof out, "2007-%02d-%02d 17:%02d:00", month, day, 10 + day % 40);
      db.punch("E1", in, "SK", "k160");
      db.punch(day % 3 == 0 ? "E2" : "E1", out, "SK", "k161");
      db.punch("E3", in, "SK", day % 2 == 0 ? "k160" : "k101");
    }
  }
  expect_same_scores(db, "2007-01-01", "2007-01-31");
  expect_same_year_scores(db, [](std::size_t, std::size_t month) { return month == 0 || month == 5; });
}

// A month whose rows, read for a whole chunk, could answer some reads otherwise than the module's
// own statements would: a day whose punch records name different shifts (the first record
// decides, in the server's row order), assignments that name different shifts, and punch times
// that are not "YYYY-MM-DD HH:MM:SS" (whose day the server's `like` judges, not their first ten
// bytes). The punch time is text; `unicode` stores the punches under utf8mb4_unicode_ci, where
// full-width digits equal ASCII ones.
class FallbackMonth {
 public:
  // On 2007-01-05 (a Friday), each of its own employee, and whether the month's `like '2007-01-%'`
  // takes it in, under gbk_chinese_ci and under utf8mb4_unicode_ci.
  struct OddTime {
    const char* employee;
    const char* time;
    bool read_under_gbk, read_under_unicode;
  };
  static constexpr OddTime odd_times[] = {
      {"B1", "2007-01-05T08:00", true, true},
      {"B2", "2007-01-05 08:00:00 manual", true, true},
      {"B3", "2007-01-05 08:00:00 ", true, true},
      {"B4", "2007-01-05", true, true},
      {"B5", "2007-01-5 08:00:00", true, true},
      {"B6", "2007-1-5 08:00:00", false, false},
      {"B7", " 2007-01-05 08:00:00", false, false},
      {"B8", "２００７-０１-０５ 08:00:00", false, true},
  };

  FallbackMonth(const TestDatabase& db, bool unicode) : db_(db), unicode_(unicode) {}

  void fill() const {
    db_.exec("ALTER TABLE kqgl_sxb MODIFY `打卡时间` VARCHAR(64) NOT NULL");
    if (unicode_) db_.exec("ALTER TABLE kqgl_sxb CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci");
    db_.office_company();
    db_.shift("S2", "1234567", "1,9时:2,18时");
    db_.rule("迟到", "N>=1", "减", "N*2");
    db_.rule("早退", "N>=1", "减", "N");
    db_.rule("未打卡", "N>=1", "减", "N");

    punctual_month("R1");
    // Both records of the day: the later one is stored first, so the table's order and the
    // time's order differ.
    punctual_month("D1", 5);
    db_.punch("D1", january_time(5, 17, 31), "S1", "2");
    db_.punch("D1", january_time(5, 8, 29), "S2", "1");
    punctual_month("D2", 5);
    db_.punch("D2", january_time(5, 8, 29), "S1", "1");
    db_.punch("D2", january_time(5, 17, 31), "s1", "2");  // the same shift to the server, another text
    for (const OddTime& odd : odd_times) {
      punctual_month(odd.employee);
      db_.punch(odd.employee, odd.time, "S1", "1");
    }
    for (const auto& [employee, shift] : {std::pair{"C1", "S1"}, {"C1", "S2"}, {"C2", "S1"}, {"C2", "s1 "},
                                          {"C3", "S1"}, {"C3", "S1"}, {"C4", "S1"}, {"c4 ", "S2"}}) {
      db_.assign(employee, shift);
    }
  }

  // The module's reads that the snapshot engine must send itself, as module_reads_in() tells them
  // (R1 and C3 none).
  std::set<std::string> expected_module_reads() const {
    std::set<std::string> expected = {"D1 days 5", "D2 days 5", "C1 assignment", "C2 assignment", "C4 assignment",
                                      "c4  assignment"};
    for (const OddTime& odd : odd_times) {
      const bool read = unicode_ ? odd.read_under_unicode : odd.read_under_gbk;
      if (read) expected.insert(std::string(odd.employee) + " days 1-31");
    }
    return expected;
  }

 private:
  // S1 assigned, and both punches of every working day of January but `skipped_day`'s.
  void punctual_month(const std::string& employee, int skipped_day = 0) const {
    db_.assign(employee, "S1");
    for (int day = 1; day <= 31; ++day) {
      if (weekend_in_january(day) || day == skipped_day) continue;
      db_.punch(employee, january_time(day, 8, 29), "S1", "1");
      db_.punch(employee, january_time(day, 17, 31), "S1", "2");
    }
  }

  const TestDatabase& db_;
  bool unicode_;
};

// A read that the module makes for one employee alone: the punches of a day of January (1 to
// 31), or the standing assignments (day 0).
struct ModuleRead {
  std::string employee;
  int day;
};

// Every such read of the employees' month, by its statement.
std::map<std::string, ModuleRead> module_reads(const TestDatabase& db, const std::vector<std::string>& employees) {
  std::map<std::string, ModuleRead> reads;
  for (const std::string& employee : employees) {
    reads[statements::assignment(db.quote(employee))] = {employee, 0};
    for (int day = 1; day <= 31; ++day) {
      reads[statements::day_punches(db.quote(january_time(day, 0, 0).substr(0, 10) + "%"), db.quote(employee))] = {
          employee, day};
    }
  }
  return reads;
}

// "1-3,5" for the days 1, 2, 3 and 5.
std::string day_ranges(const std::set<int>& days) {
  std::string text;
  for (auto day = days.begin(); day != days.end();) {
    auto last = day;
    while (std::next(last) != days.end() && *std::next(last) == *last + 1) ++last;
    text += (text.empty() ? "" : ",") + std::to_string(*day) + (last == day ? "" : "-" + std::to_string(*last));
    day = std::next(last);
  }
  return text;
}

// The module's reads among `sent`, a line per employee and kind: "C1 assignment", "B1 days 1-31".
std::set<std::string> module_reads_in(const std::vector<std::string>& sent,
                                      const std::map<std::string, ModuleRead>& reads) {
  std::set<std::string> lines;
  std::map<std::string, std::set<int>> days;
  for (const std::string& statement : sent) {
    const auto found = reads.find(statement);
    if (found == reads.end()) continue;
    if (found->second.day == 0) lines.insert(found->second.employee + " assignment");
    if (found->second.day != 0) days[found->second.employee].insert(found->second.day);
  }
  for (const auto& [employee, numbers] : days) lines.insert(employee + " days " + day_ranges(numbers));
  return lines;
}

// The lines of `lines` that `but` does not hold.
std::string lines_of(const std::set<std::string>& lines, const std::set<std::string>& but) {
  std::string joined;
  for (const std::string& line : lines) joined += but.count(line) == 0 ? line + "\n" : "";
  return joined;
}

// Where the chunk's rows could answer otherwise, the engine sends the module's own statement for
// exactly that read, and answers and explains every employee as the module does.
TEST(SnapshotEngineTest, ModuleStatementsWhereTheChunkCouldAnswerOtherwise) {
  for (const bool unicode : {false, true}) {
    SCOPED_TRACE(unicode ? "utf8mb4_unicode_ci" : "gbk_chinese_ci");
    TestDatabase db;
    const FallbackMonth month(db, unicode);
    month.fill();
    std::vector<std::string> sent;
    expect_same_scores(db, "2007-01-01", "2007-01-31", &sent);
    const std::set<std::string> sent_reads = module_reads_in(sent, module_reads(db, employees_of(db)));
    const std::set<std::string> expected = month.expected_module_reads();
    EXPECT_EQ(lines_of(expected, sent_reads), "") << "the chunk's rows answered these reads";
    EXPECT_EQ(lines_of(sent_reads, expected), "") << "the module's statement was sent for these reads";
  }
}

void kill_from_a_second_connection(MYSQL* victim) {
  const OwnConnection admin(connect_to_test_server());
  mysql_query(admin.get(), ("KILL CONNECTION " + std::to_string(mysql_thread_id(victim))).c_str());
}

// The snapshot's connection killed just before each kind of its statements: every employee is
// either scored with the module's answer or marked failed, never answered wrongly.
TEST(SnapshotEngineTest, ConnectionKilledDuringTheReport) {
  TestDatabase db;
  fill_demo(db, 300, 1);
  const double start = datetime("2007-01-01"), end = datetime("2007-01-31");
  const std::vector<std::string> employees = employees_of(db);
  std::vector<std::string> answers;
  for (const std::string& employee : employees) answers.push_back(score_attendance(db.handle(), employee, "OP", start, end));
  for (const char* statement_start :
       {"START TRANSACTION", "select (select collation(", "select `免签人员编号`", "select `员工编号`, `班型编号`",
        "select `员工编号`, `打卡时间`", "select * from kqgl_bx", "select * from personmanage_sort where `类别编号`",
        "select * from kqgl_fsgz", "SET STATEMENT"}) {
    SCOPED_TRACE(statement_start);
    const OwnConnection connection(connect_to_test_server(db.name()));
    arm_statement_fault([statement_start](std::string_view sent) { return sent.rfind(statement_start, 0) == 0; },
                        kill_from_a_second_connection);
    std::size_t failed = 0;
    try {
      report::SnapshotEngine engine(connection.get(), "OP", start, end);
      engine.score(employees, [&](std::size_t i, report::EmployeeScore&& score) {
        if (!score.ok) {
          ++failed;
          return;
        }
        EXPECT_EQ(score.answer, answers[i]) << employees[i];
      });
    } catch (const report::SnapshotFailure& failure) {
      EXPECT_TRUE(failure.lost());
      failed = employees.size();
    }
    EXPECT_TRUE(statement_fault_fired());
    EXPECT_GT(failed, 0u);
    disarm_statement_fault();
  }
}

}  // namespace
}  // namespace kq::test
