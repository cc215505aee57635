/*
 * Rebuilds the demo database by handing SQL to the caller's runner. The options are checked before
 * any table is dropped; then the tables are re-created and filled inside one transaction, company
 * tables first, staff after. One calendar supplies both the stored holidays and the days without
 * punches, which keeps the two in step.
 */
#include "host/demo/demo_data.h"

#include <stdexcept>

#include "data/datetime.h"
#include "data/schema.h"
#include "data/text.h"
#include "host/attendance_schema.h"
#include "host/demo/demo_punches.h"

namespace kq::demo {
namespace {

void recreate_tables(const Execute& execute) {
  // Whatever these tables held is lost; IF EXISTS lets a new database pass.
  for (const char* table : schema::attendance_tables) execute(join({"DROP TABLE IF EXISTS ", table}));
  for (const std::string& statement : attendance_schema_statements()) execute(statement);
}

DemoCalendar demo_calendar(const DemoOptions& options) {
  // Counting months from year 0 makes crossing a year plain division. November 2007 is 24094;
  // three months on, 24097 is 2008 with remainder 1, so the end is 1 February 2008.
  const int first_month_index = options.first_year * 12 + options.first_month - 1;
  const int end_month_index = first_month_index + options.months;
  const int first_day = static_cast<int>(*from_civil({options.first_year, options.first_month, 1, 0, 0, 0}));
  const int end_day = static_cast<int>(*from_civil({end_month_index / 12, end_month_index % 12 + 1, 1, 0, 0, 0}));
  // The end month is exclusive, so one is taken off: October to December 2007 ends at 24096,
  // already 2008, but needs only the holidays of 2007.
  return {first_day, end_day, demo_holidays(options.first_year, (end_month_index - 1) / 12)};
}

void write_staff(const DemoOptions& options, const DemoCalendar& calendar, const Execute& execute) {
  using namespace schema;
  // One pass over the employees feeds three tables, so three batches stay open together.
  BatchInsert assigned(
      join({"INSERT INTO ", assignments, " (`", assignment_employee, "`,`", assignment_shift, "`) VALUES "}), execute);
  BatchInsert exemptions(join({"INSERT INTO ", exempt, " (`", exempt_employee, "`) VALUES "}), execute);
  BatchInsert punched(join({"INSERT INTO ", punches, " (`", punch_employee, "`,`", punch_time, "`,`", punch_shift,
                            "`,`", punch_category, "`) VALUES "}),
                      execute);
  for (int index = 1; index <= options.employees; ++index) {
    const StaffMember member = staff_member(index, options.employees, options.seed);
    // An exempt member gets an assignment as well as an exemption. The test also keeps out the
    // unscheduled member, whose shift is null.
    if (member.role == StaffRole::assigned || member.role == StaffRole::exempt) {
      assigned.row(join({"('", member.id, "','", member.shift->id, "')"}));
    }
    if (member.role == StaffRole::exempt) exemptions.row(join({"('", member.id, "')"}));
    write_punches(member, calendar, punched);
  }
  assigned.finish();
  exemptions.finish();
  punched.finish();
}

}  // namespace

void write_demo_database(const DemoOptions& options, const std::function<void(std::string_view)>& execute) {
  // Zero employees or months are allowed and give no punches. The from_civil test matters because
  // demo_calendar dereferences that same result unchecked.
  if (options.employees < 0 || options.months < 0 || options.first_month < 1 || options.first_month > 12 ||
      !from_civil({options.first_year, options.first_month, 1, 0, 0, 0})) {
    throw std::invalid_argument("the demo options are out of range");
  }
  recreate_tables(execute);
  const DemoCalendar calendar = demo_calendar(options);
  // Starts after the tables are made, because MySQL commits implicitly at each DROP and CREATE.
  execute("START TRANSACTION");
  write_company_tables(calendar.holidays, execute);
  write_staff(options, calendar, execute);
  execute("COMMIT");
}

}  // namespace kq::demo
