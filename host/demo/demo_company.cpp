// The demo company's tables as GBK statements: shifts, categories, full score, rules, holidays.
#include "data/schema.h"
#include "data/text.h"
#include "host/demo/demo_company.h"

namespace kq::demo {
namespace {

// "1,8时30分:2,17时30分": the stored form of a shift's entries.
std::string shift_content(const DemoShift& shift) {
  // The minutes are left out on a full hour: 480 gives "1,8时", while 810 gives "3,13时30分" (810 /
  // 60 = 13, remainder 30). A colon goes before each entry but the first.
  std::string content;
  for (const ShiftEntry& entry : shift.entries) {
    if (!content.empty()) content += ':';
    content += entry.category;
    content += ',' + std::to_string(entry.minute_of_day / 60) + "时";
    if (entry.minute_of_day % 60 != 0) content += std::to_string(entry.minute_of_day % 60) + "分";
  }
  return content;
}

std::string quoted_row(std::initializer_list<std::string_view> values) {
  std::string row = "(";
  // A row longer than its opening parenthesis already holds a value and needs a comma first: a and
  // b give ('a','b').
  for (const std::string_view value : values) row += join({row.size() > 1 ? "," : "", "'", value, "'"});
  return row + ")";
}

void write_shifts(const Execute& execute) {
  using namespace schema;
  // The column constant needs its schema:: prefix, because the function shift_content above hides
  // it.
  BatchInsert rows(join({"INSERT INTO ", shifts, " (`", shift_id, "`,`", shift_workdays, "`,`", schema::shift_content,
                         "`) VALUES "}),
                   execute);
  // The content is a temporary string seen through a string_view; it lives until the end of this
  // statement, and quoted_row has copied it by then.
  for (const DemoShift& shift : demo_shifts()) rows.row(quoted_row({shift.id, shift.workdays, demo::shift_content(shift)}));
  // BatchInsert does not send its remaining rows on destruction, so without this call they would
  // be lost.
  rows.finish();
}

void write_categories(const Execute& execute) {
  using namespace schema;
  BatchInsert rows(
      join({"INSERT INTO ", categories, " (`", category_key, "`,`", category_id, "`,`", category_remark, "`) VALUES "}),
      execute);
  rows.row(quoted_row({punch_category_key, clock_in_category, "上班"}));
  rows.row(quoted_row({punch_category_key, clock_out_category, "下班"}));
  rows.row(quoted_row({punch_category_key, afternoon_in_category, "上班"}));
  rows.row(quoted_row({punch_category_key, afternoon_out_category, "下班"}));
  // These two rows reuse the ids "1" and "2" of the punch categories under other keys, so an id
  // identifies a row only together with its key.
  rows.row(quoted_row({"xl", "1", "本科"}));
  rows.row(quoted_row({"zw", "2", "部门经理"}));
  rows.finish();
}

void write_full_score(const Execute& execute) {
  // A single row, so it goes straight to the runner without a batch.
  execute(join({"INSERT INTO ", schema::full_score, " (`", schema::full_score_value, "`) VALUES ('100')"}));
}

// Rules of all three kinds; a kind's first rule that holds applies.
void write_rules(const Execute& execute) {
  using namespace schema;
  BatchInsert rows(join({"INSERT INTO ", rules, " (`", rule_kind, "`,`", rule_condition, "`,`", rule_sign, "`,`",
                         rule_amount, "`) VALUES "}),
                   execute);
  // The conditions of one kind do not overlap, so at most one holds for a given N. For 迟到, N=2
  // gives 2*2 = 4, N=4 gives 8, and from N=6 the amount stays at 10.
  rows.row(quoted_row({"迟到", "N=0", "加", "2"}));
  rows.row(quoted_row({"迟到", "N>=1 AND N<3", "减", "N*2"}));
  rows.row(quoted_row({"迟到", "N>=3", "减", "CASE WHEN N>5 THEN 10 ELSE N*2 END"}));
  rows.row(quoted_row({"早退", "N>0", "减", "N*3"}));
  rows.row(quoted_row({"未打卡", "N>=1 AND N<=2", "减", "N"}));
  // N=10 gives 20 and so does N=11, so the amount stops growing there.
  rows.row(quoted_row({"未打卡", "N>2", "扣", "CASE WHEN N>10 THEN 20 ELSE N*2 END"}));
  rows.finish();
}

void write_holidays(const std::vector<DemoHoliday>& holidays, const Execute& execute) {
  using namespace schema;
  // The parameter hides the table's name, hence the schema:: prefix.
  BatchInsert rows(join({"INSERT INTO ", schema::holidays, " (`", holiday_start, "`,`", holiday_end, "`) VALUES "}),
                   execute);
  // Only the texts are stored; the day numbers stay in memory, where the punch generator uses them
  // to skip free days.
  for (const DemoHoliday& holiday : holidays) rows.row(quoted_row({holiday.start_text, holiday.end_text}));
  rows.finish();
}

}  // namespace

// The tables must exist and be empty: a second run would repeat shift ids, which are a primary
// key. Each step finishes its own batch, so nothing is left pending on return.
void write_company_tables(const std::vector<DemoHoliday>& holidays, const Execute& execute) {
  write_shifts(execute);
  write_categories(execute);
  write_full_score(execute);
  write_rules(execute);
  write_holidays(holidays, execute);
}

}  // namespace kq::demo
