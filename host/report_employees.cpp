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

std::string standing_employees_statement() {
  return join({"SELECT `", schema::assignment_employee, "` FROM ", schema::assignments, " UNION ALL SELECT `",
               schema::exempt_employee, "` FROM ", schema::exempt});
}

std::string punch_employees_by_period_statement(const std::vector<std::string>& bounds) {
  // Within the first and last bound, the first period whose end lies beyond the punch holds it.
  std::string period = "CASE";
  for (std::size_t p = 1; p + 1 < bounds.size(); ++p) {
    period += join({" WHEN `", schema::punch_time, "` < ", bounds[p], " THEN ", std::to_string(p - 1)});
  }
  period += join({" ELSE ", std::to_string(bounds.size() - 2), " END"});
  return join({"SELECT `", schema::punch_employee, "`, MIN(BINARY `", schema::punch_employee, "`) = MAX(BINARY `",
               schema::punch_employee, "`), BIT_OR(1 << ", period, ") FROM ", schema::punches, " WHERE `",
               schema::punch_time, "` >= ", bounds.front(), " AND `", schema::punch_time, "` < ", bounds.back(),
               " GROUP BY `", schema::punch_employee, "`"});
}

}  // namespace kq
