#include "host/report_employees.h"

#include "data/schema.h"
#include "data/text.h"

namespace kq {

std::string report_employees_statement(std::string_view from, std::string_view until) {
  return join({"SELECT DISTINCT `", schema::assignment_employee, "` FROM ", schema::assignments,
               " UNION SELECT DISTINCT `", schema::punch_employee, "` FROM ", schema::punches, " WHERE `",
               schema::punch_time, "` >= ", from, " AND `", schema::punch_time, "` < ", until,
               " UNION SELECT DISTINCT `", schema::exempt_employee, "` FROM ", schema::exempt});
}

}  // namespace kq
