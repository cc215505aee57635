#include "host/report_employees.h"

#include "data/schema.h"
#include "data/text.h"

namespace kq {

// The punches' employees are grouped with the first punch time of each: the server then seeks
// each employee's first punch of the period on the (employee, time) index, a few reads per
// employee, instead of reading every punch of the table as a DISTINCT of the employees would.
std::string report_employees_statement(std::string_view from, std::string_view until) {
  return join({"SELECT DISTINCT `", schema::assignment_employee, "` FROM ", schema::assignments, " UNION SELECT `",
               schema::punch_employee, "` FROM (SELECT `", schema::punch_employee, "`, MIN(`", schema::punch_time,
               "`) FROM ", schema::punches, " WHERE `", schema::punch_time, "` >= ", from, " AND `", schema::punch_time,
               "` < ", until, " GROUP BY `", schema::punch_employee, "`) AS punched UNION SELECT DISTINCT `",
               schema::exempt_employee, "` FROM ", schema::exempt});
}

}  // namespace kq
