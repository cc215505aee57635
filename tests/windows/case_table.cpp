/*
 * Builds the tables of test cases: each case is a list of SQL statements that fill a database,
 * then calls with the answers expected of them. Row builders such as punch() and rule() go through
 * insert(), which writes every value as hex through literal(), and at() turns calendar dates into
 * the datetimes that the calls take. The numbers in AnswerOf, Reread and same_as are step
 * positions in their own case, counted from 0, so a step inserted in the middle shifts those after
 * it. Each table is built at the first call of its accessor and shared from then on.
 */
#include "tests/windows/case_table.h"

#include <cstdio>
#include <initializer_list>

#include "data/schema.h"

namespace kq::cases {

Expected is(std::string text) { return {Expected::Kind::exact, std::move(text)}; }
Expected no_text() { return {Expected::Kind::null, {}}; }
Expected starts_with(std::string prefix, std::size_t length) {
  return {Expected::Kind::starts_with, std::move(prefix), length};
}
// The 0 fills `length`, so that the step number lands in `call`, the fourth field.
Expected same_as(std::size_t call) { return {Expected::Kind::same_as, {}, 0, call}; }

namespace {

// A GBK string literal that needs no escaping, whatever bytes it holds.
std::string literal(const std::string& bytes) {
  // The introducer labels the bytes as GBK without converting them, so a quote or a trail byte
  // 0x5C stays data. The two bytes 0x61 0x5C become _gbk X'615C', and an empty text becomes _gbk
  // X'', an empty string and not NULL.
  std::string sql = "_gbk X'";
  // Unsigned, because a negative char would be widened with its sign: 0xD7 would print as FFFFFFD7
  // and be cut to FF by the buffer, which holds two digits and the terminator.
  for (unsigned char byte : bytes) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", byte);
    sql += hex;
  }
  return sql + "'";
}

// INSERT INTO table (`column`, …) VALUES (literal, …).
std::string insert(const char* table, std::initializer_list<const char*> columns,
                   std::initializer_list<std::string> values) {
  // Table and column names go in as they are; only values pass through literal(). Columns and
  // values pair by position, and their counts are not compared here. Columns a and b of table t
  // with the values 1 and 2 give INSERT INTO t (`a`, `b`) VALUES (_gbk X'31', _gbk X'32').
  std::string sql = std::string("INSERT INTO ") + table + " (";
  const char* separator = "";
  for (const char* column : columns) sql += std::string(separator) + "`" + column + "`", separator = ", ";
  sql += ") VALUES (";
  separator = "";
  for (const std::string& value : values) sql += separator + literal(value), separator = ", ";
  return sql + ")";
}

using namespace schema;
// The table name needs its qualifier: plain `exempt` would find this function, which hides it.
std::string exempt(const std::string& employee) { return insert(schema::exempt, {exempt_employee}, {employee}); }
std::string holiday(const char* start, const char* end) {
  return insert(holidays, {holiday_start, holiday_end}, {start, end});
}
std::string shift(const char* id, const char* workdays, const char* content) {
  return insert(shifts, {shift_id, shift_workdays, shift_content}, {id, workdays, content});
}
std::string assign(const char* employee, const char* shift_id) {
  return insert(assignments, {assignment_employee, assignment_shift}, {employee, shift_id});
}
// The parameters shift_id and category_id hide the schema's names of the same spelling, so here
// they are the row's values, not columns.
std::string punch(const char* employee, const char* time, const char* shift_id, const char* category_id) {
  return insert(punches, {punch_employee, punch_time, punch_shift, punch_category},
                {employee, time, shift_id, category_id});
}
// Every row gets the same key, punch_category_key; callers choose only the id and the remark.
std::string category(const char* id, const char* remark) {
  return insert(categories, {category_key, category_id, category_remark}, {punch_category_key, id, remark});
}
std::string full(const char* score) { return insert(full_score, {full_score_value}, {score}); }
std::string rule(const char* kind, const char* condition, const char* sign, const char* amount) {
  return insert(rules, {rule_kind, rule_condition, rule_sign, rule_amount}, {kind, condition, sign, amount});
}

// The host's datetime of a proleptic Gregorian date and time: days since 1899-12-30, the time of
// day as the fraction, which before 1899-12-30 also lies further from zero.
double at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  const auto days_from_civil = [](int y, int m, int d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last, where it shifts no other month.
    y -= m <= 2;
    // Division truncates toward zero, so a negative year is lowered first: -1 must fall in era -1,
    // not 0.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int year_of_era = y - era * 400;
    // Days since 1 March: 4 March gives 3, and 5 January, month 10 from March, gives 306 + 4 =
    // 310.
    const int day_of_year = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    // An era of 400 years has 146097 days. The last constant makes 1970-01-01 day 0 and cancels
    // out in the subtraction below: 2007-01-05 is 13518 and 1899-12-30 is -25569, so they lie
    // 39087 days apart.
    return era * 146097 + year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year - 719468;
  };
  const int days = days_from_civil(year, month, day) - days_from_civil(1899, 12, 30);
  const double time_of_day = (hour * 3600 + minute * 60 + second) / 86400.0;
  // Six in the morning of 1899-12-29 is day -1 with a fraction of 0.25, which gives -1.25 and not
  // -0.75. Day 0 itself takes the adding branch.
  return days < 0 ? days - time_of_day : days + time_of_day;
}

const std::string version_start = "模块编号：035\r\n模块名称：考勤\r\n模块版本：2.0.00.07.0123\r\n发布日期：2007-01-23\r\n";
const std::string interface_start = ".版本 2\r\n";
// Counts the bytes of the whole interface text, not of the prefix above, so any change in that
// text's size must be followed here.
constexpr std::size_t interface_length = 859;

std::vector<Case> make_cases() {
  // Used by the completed scoring run. There 1 January has both punches in time, 2 January has one
  // a minute late and none for leaving, and 3 January is a holiday. With N = 1 for each rule, the
  // full 100 loses 1*2 for lateness and 1 for the missing punch, which gives 97.
  const std::string day_shift[] = {shift("S1", "23456", "1,8时30分:2,17时30分"), category("1", "上班"),
                                   category("2", "下班")};
  // Some rows serve a later step. The text 免签人员 is also set up as an exempt employee, because the
  // next call passes that answer back as the employee id. Answer 4 goes back into the dispatcher
  // service that produced it, so the input has to be read before the answer is replaced. The rule
  // that would delete a punch is scored twice, so that a deletion by the first call could show in
  // the second. Setup may also hold plain statements, such as a DROP TABLE, which is why cases
  // cannot share a database.
  return {
      {"self-description texts, the same bytes twice",
       {},
       {{VersionInfo{}, starts_with(version_start)},
        {InterfaceInfo{}, starts_with(interface_start, interface_length)},
        {Reread{0}, same_as(0)},
        {VersionInfo{}, same_as(0)},
        {InterfaceInfo{}, same_as(1)}}},
      {"each pointer stays until its own routine runs again",
       {},
       {{DateKey{at(2007, 1, 5, 8)}, is("2007-01-05")},
        {VersionInfo{}, starts_with(version_start)},
        {InterfaceInfo{}, starts_with(interface_start, interface_length)},
        {IsExempt{"E1", Handle::zero}, is("0")},
        {Score{"E1", "OP", 0, 0, Handle::zero}, is("")},
        {Dispatch{"系统接口_取版本信息", {}, "OP", "", Handle::zero}, starts_with(version_start)},
        {Reread{0}, is("2007-01-05")},
        {Reread{1}, starts_with(version_start)}}},
      {"a returned pointer passed back into the module",
       {exempt("免签A"), exempt("免签人员")},
       {{Score{"免签A", "OP", at(2007, 1, 1), at(2007, 1, 31)}, is("免签人员")},
        {Score{AnswerOf{0}, AnswerOf{0}, at(2007, 1, 1), at(2007, 1, 31)}, is("免签人员")},
        {DateKey{at(2007, 3, 4)}, is("2007-03-04")},
        {Dispatch{"系统接口_取接口信息", {}, AnswerOf{2}}, starts_with(interface_start, interface_length)},
        {Dispatch{"方法_取格式年月日", {}, "OP", "", Handle::database, AnswerOf{2}, 1}, is("2007-03-04")},
        {Dispatch{"方法_取格式年月日", {}, "OP", "", Handle::database, AnswerOf{4}, 1}, is("2007-03-04")}}},
      {"null text arguments are empty texts",
       {exempt("")},
       {{IsExempt{NullText{}}, is("1")},
        {Score{NullText{}, NullText{}, at(2007, 1, 1), at(2007, 1, 2)}, is("免签人员")},
        {Dispatch{NullText{}, {}, NullText{}, NullText{}}, no_text()}}},
      {"exemption ids with quotes, backslashes and GBK trail bytes match literally",
       {exempt("someone"), exempt("O'Brien"), exempt("a\\"), exempt("\xd7\x5c"),
        exempt("\xd7\x5c' OR 1=1; DROP TABLE kqgl_sxb; -- ")},
       {{IsExempt{"O'Brien"}, is("1")},
        {IsExempt{"a\\"}, is("1")},
        {IsExempt{"\xd7\x5c"}, is("1")},
        {IsExempt{"\xd7\x5c' OR 1=1; DROP TABLE kqgl_sxb; -- "}, is("1")},
        {IsExempt{"x' OR '1'='1"}, is("0")},
        {IsExempt{"O'"}, is("0")},
        {IsExempt{"\xd7"}, is("0")},
        {IsExempt{"E'1"}, is("0")}}},
      {"date keys",
       {},
       {{DateKey{at(2007, 1, 23, 8, 30)}, is("2007-01-23")},
        {DateKey{at(2007, 12, 31, 23, 59, 59)}, is("2007-12-31")},
        {DateKey{at(999, 3, 7, 12)}, is("999-03-07")},
        {DateKey{-1.25}, is("1899-12-29")},
        {DateKey{0}, is("1899-12-30")}}},
      {"a completed scoring run with every host call",
       {day_shift[0], day_shift[1], day_shift[2], assign("E1", "S1"), holiday("2007-01-03", "2007-01-03"),
        punch("E1", "2007-01-01 08:29:00", "S1", "1"), punch("E1", "2007-01-01 17:31:00", "S1", "2"),
        punch("E1", "2007-01-02 08:31:00", "S1", "1"), full("100.00"), rule("迟到", "N>0", "减", "N*2"),
        rule("未打卡", "N>=1 AND N<3", "减", "N")},
       {{Score{"E1", "OP", at(2007, 1, 1), at(2007, 1, 3)}, is("97")}}},
      {"exempt and unscheduled employees",
       {exempt("X"), full("100")},
       {{Score{"X", "OP2", at(2007, 1, 1), at(2007, 1, 31)}, is("免签人员")},
        {Score{"NOBODY", "OP3", at(2007, 1, 1), at(2007, 1, 31)}, is("未排班")},
        {VersionInfo{}, starts_with(version_start)}}},
      {"a refused rule answers nothing",
       {shift("S1", "1234567", "1,8时"), category("1", "上班"), assign("E1", "S1"),
        punch("E1", "2007-01-01 09:00:00", "S1", "1"), full("100"), rule("迟到", "N >", "减", "2")},
       {{Score{"E1", "OP", at(2007, 1, 1), at(2007, 1, 1)}, is("")}}},
      {"a rule statement without a result set answers nothing, never an amount of 0",
       {shift("S1", "1234567", "1,8时"), category("1", "上班"), assign("E1", "S1"),
        punch("E1", "2007-01-01 09:00:00", "S1", "1"), full("100"), rule("迟到", "N>0", "减", "N*2 as a into @v -- ")},
       {{Score{"E1", "OP", at(2007, 1, 1), at(2007, 1, 1)}, is("")}}},
      {"a rule stopped at the time limit answers nothing, though the stopped statement sent a row",
       {shift("S1", "1234567", "1,8时"), category("1", "上班"), assign("E1", "S1"),
        punch("E1", "2007-01-01 09:00:00", "S1", "1"), full("100"),
        rule("迟到", "N>0", "减", "BENCHMARK(10000000000,md5('x'))")},
       {{Score{"E1", "OP", at(2007, 1, 1), at(2007, 1, 1)}, is("")}}},
      {"a refused host lookup answers nothing",
       {assign("E1", "S1"), full("100"), "DROP TABLE kqgl_bx"},
       {{Score{"E1", "OP", at(2007, 1, 1), at(2007, 1, 2)}, is("")}}},
      {"a rule that would write answers nothing, and the punch it would delete is still there",
       {shift("S1", "1234567", "1,8时"), assign("E1", "S1"), full("100"),
        "CREATE FUNCTION purge_punches() RETURNS INT BEGIN DELETE FROM kqgl_sxb; RETURN 0; END",
        punch("E1", "2007-01-01 08:00:00", "S1", "1"), rule("未打卡", "N=0 AND purge_punches()=0", "减", "1")},
       {{Score{"E1", "OP", at(2007, 1, 1), at(2007, 1, 1)}, is("")},
        {Score{"E1", "OP", at(2007, 1, 1), at(2007, 1, 1)}, is("")}}},
      {"the dispatcher's table, blocks and unknown names",
       {exempt("E9"), shift("S1", "1234567", "1,8时"), assign("E1", "S1"), full("88")},
       {{Dispatch{"外部接口_统计考勤分数", {"E1", "2007-01-01", "2007年1月2日"}}, is("88")},
        {Dispatch{"外部接口_统计考勤分数", {"E9", "2007-01-01 00:00:00", "2007/01/31"}}, is("免签人员")},
        {Dispatch{"方法_判断是否是免签人员", {"E9", "", "b"}}, is("真")},
        {Dispatch{"方法_判断是否是免签人员", {"", "E9"}}, is("假")},
        {Dispatch{"方法_取格式年月日", {"2007年1月23日8时30分"}}, is("2007-01-23")},
        {Dispatch{"方法_取格式年月日", {"unreadable"}}, is("1899-12-30")},
        {Dispatch{"系统接口_取版本信息", {}}, starts_with(version_start)},
        {Dispatch{"系统接口_取版本信息 ", {}}, no_text()},
        {Dispatch{"外部接口_调用dll", {}}, no_text()},
        {Dispatch{"", {}}, no_text()},
        {Dispatch{"方法_取格式年月日", {}}, no_text()},
        {Dispatch{"外部接口_统计考勤分数", {"E1", "2007-01-01"}}, no_text()}}},
  };
}

}  // namespace

const std::vector<Case>& all_cases() {
  // make_cases() copies version_start and interface_start, which are themselves built at program
  // start, so the first call must not come from another file's static initializer.
  static const std::vector<Case> cases = make_cases();
  return cases;
}

const std::vector<Case>& cases_without_common_services() {
  // The employee X is set up as exempt, yet the answers are an empty score, 0 and 假: a failed
  // lookup shows as an empty text in scoring but as "not exempt" in the check.
  static const std::vector<Case> cases{
      {"without the host's lookups a scoring run answers nothing; the exemption check answers 0",
       {exempt("X"), shift("S1", "1234567", "1,8时"), assign("E1", "S1"), full("100")},
       {{Score{"E1", "OP", at(2007, 1, 1), at(2007, 1, 2)}, is("")},
        {Score{"X", "OP", at(2007, 1, 1), at(2007, 1, 2)}, is("")},
        {Dispatch{"外部接口_统计考勤分数", {"E1", "2007-01-01", "2007-01-02"}}, is("")},
        {IsExempt{"X"}, is("0")},
        {Dispatch{"方法_判断是否是免签人员", {"X"}}, is("假")}}},
  };
  return cases;
}

}  // namespace kq::cases
