/*
 * Builds the CREATE TABLE texts of the attendance tables and returns them without running them.
 * Names come from the schema constants, and the statements are joined from shared pieces: the id
 * column, the common text type, the column helper and the closing options. The tables must not
 * exist yet when the caller runs them, as no statement says IF NOT EXISTS.
 */
#include "host/attendance_schema.h"

#include "data/schema.h"
#include "data/text.h"

namespace kq {
namespace {

// Begins with the parenthesis that closes the column list, so it has to come last in a statement.
constexpr char table_options[] = ") ENGINE=InnoDB DEFAULT CHARSET=gbk";

std::string column(const char* name, std::string_view type) { return join({"`", name, "` ", type}); }

}  // namespace

std::vector<std::string> attendance_schema_statements() {
  using namespace schema;
  const std::string id = "`id` INT AUTO_INCREMENT PRIMARY KEY";
  // A column left out of an INSERT reads as empty text, not as NULL.
  const std::string text = "VARCHAR(64) NOT NULL DEFAULT ''";
  // Both named punch keys put the columns compared for equality first and the time last, since an
  // index serves a range only after equal leading columns. The shifts table has no counter: its
  // shift id is the primary key and cannot repeat.
  return {
      join({"CREATE TABLE ", holidays, " (", id, ", ", column(holiday_start, text), ", ", column(holiday_end, text),
            table_options}),
      join({"CREATE TABLE ", exempt, " (", id, ", ", column(exempt_employee, text), ", KEY (`", exempt_employee,
            "`)", table_options}),
      join({"CREATE TABLE ", punches, " (", id, ", ", column(punch_employee, text), ", ",
            column(punch_time, "CHAR(19) NOT NULL"), ", ", column(punch_shift, text), ", ",
            column(punch_category, text), ", KEY employee_time (`", punch_employee, "`, `", punch_time,
            "`), KEY employee_category_time (`", punch_employee, "`, `", punch_category, "`, `", punch_time, "`)",
            table_options}),
      join({"CREATE TABLE ", assignments, " (", id, ", ", column(assignment_employee, text), ", ",
            column(assignment_shift, text), ", KEY (`", assignment_employee, "`)", table_options}),
      join({"CREATE TABLE ", shifts, " (`", shift_id, "` VARCHAR(64) NOT NULL PRIMARY KEY, ",
            column(shift_workdays, text), ", ", column(shift_content, "VARCHAR(255) NOT NULL DEFAULT ''"),
            table_options}),
      join({"CREATE TABLE ", categories, " (", id, ", ", column(category_key, text), ", ", column(category_id, text),
            ", ", column(category_remark, text), ", KEY key_id (`", category_key, "`, `", category_id, "`)",
            table_options}),
      join({"CREATE TABLE ", full_score, " (", id, ", ", column(full_score_value, text), table_options}),
      join({"CREATE TABLE ", rules, " (", id, ", ", column(rule_kind, text), ", ",
            column(rule_condition, "VARCHAR(255) NOT NULL DEFAULT ''"), ", ", column(rule_sign, text), ", ",
            column(rule_amount, "VARCHAR(255) NOT NULL DEFAULT ''"), ", KEY (`", rule_kind, "`)", table_options}),
  };
}

}  // namespace kq
