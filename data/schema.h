// The tables and columns of the host's attendance database that the module reads. Every
// statement names them through these constants; column names go into statements in backquotes.
#pragma once

namespace kq::schema {

// Holiday periods.
inline constexpr char holidays[] = "kqgl_xxrq";
inline constexpr char holiday_start[] = "假日开始时间";
inline constexpr char holiday_end[] = "假日结束时间";

// Employees exempt from clocking.
inline constexpr char exempt[] = "kqgl_mqry";
inline constexpr char exempt_employee[] = "免签人员编号";

// Punch-clock records.
inline constexpr char punches[] = "kqgl_sxb";
inline constexpr char punch_employee[] = "员工编号";
inline constexpr char punch_time[] = "打卡时间";
inline constexpr char punch_shift[] = "班型编号";
inline constexpr char punch_category[] = "班型类别";

// Standing shift assignments.
inline constexpr char assignments[] = "kqgl_pdyy";
inline constexpr char assignment_employee[] = "员工编号";
inline constexpr char assignment_shift[] = "班型编号";

// Shift definitions.
inline constexpr char shifts[] = "kqgl_bx";
inline constexpr char shift_id[] = "id";
inline constexpr char shift_workdays[] = "工作日";
inline constexpr char shift_content[] = "班型内容";

// The shared classification table; rows of the key "bxlb" are the punch categories.
inline constexpr char categories[] = "personmanage_sort";
inline constexpr char category_key[] = "分类项";
inline constexpr char category_id[] = "类别编号";
inline constexpr char category_remark[] = "类别备注";
inline constexpr char punch_category_key[] = "bxlb";

// The full-attendance score.
inline constexpr char full_score[] = "kqgl_qqfs";
inline constexpr char full_score_value[] = "全勤分数";

// Score rules.
inline constexpr char rules[] = "kqgl_fsgz";
inline constexpr char rule_kind[] = "类别名称";
inline constexpr char rule_condition[] = "符号表达式";
inline constexpr char rule_sign[] = "正负分";
inline constexpr char rule_amount[] = "分数表达式";

// The eight tables above.
inline constexpr const char* attendance_tables[] = {holidays,   exempt,    punches, assignments,
                                                    shifts,     categories, full_score, rules};

}  // namespace kq::schema
