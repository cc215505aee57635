// The bare read's statements, built from the schema's column names (GBK literals).
#include "bench/bench_bare_read.h"

#include "data/schema.h"
#include "data/text.h"

namespace kq::bench {

// Only the punches are limited to the period, with both days included in full: 2007-01-01 to
// 2007-01-31 runs from 00:00:00 on the first to 23:59:59 on the last. Categories are filtered by
// their key, and the other tables are read whole, so their cost does not depend on the dates.
// bare_read() sends the selects one after another in this order.
std::vector<std::string> bare_read_statements(const std::string& first_day, const std::string& last_day) {
  using namespace schema;
  return {
      join({"select `", punch_employee, "`, `", punch_time, "`, `", punch_shift, "`, `", punch_category, "` from ",
            punches, " where `", punch_time, "` between '", first_day, " 00:00:00' and '", last_day, " 23:59:59'"}),
      join({"select `", assignment_employee, "`, `", assignment_shift, "` from ", assignments}),
      join({"select `", shift_id, "`, `", shift_workdays, "`, `", shift_content, "` from ", shifts}),
      join({"select `", holiday_start, "`, `", holiday_end, "` from ", holidays}),
      join({"select `", rule_kind, "`, `", rule_condition, "`, `", rule_sign, "`, `", rule_amount, "` from ", rules}),
      join({"select `", exempt_employee, "` from ", exempt}),
      join({"select `", category_id, "`, `", category_remark, "` from ", categories, " where `", category_key, "`='",
            punch_category_key, "'"}),
      join({"select `", full_score_value, "` from ", full_score}),
  };
}

}  // namespace kq::bench
