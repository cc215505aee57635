/*
 * Builds the benchmark's SQL as text and sends none of it. punch_parts takes the report's own
 * punch statement apart, and the scan, span and listed shapes put its columns and condition
 * together with another way of reaching the rows, so that they keep the report's row test. Ids and
 * categories must arrive as finished SQL literals, since they are pasted in without quoting or
 * escaping.
 */
#include "bench/bench_server_statements.h"

#include <stdexcept>

#include "data/schema.h"
#include "data/text.h"
#include "report/snapshot_statements.h"

namespace kq::bench {
namespace {

using namespace schema;

constexpr char covering_index_name[] = "kq_bench_covering";
constexpr char by_day_table[] = "kq_bench_punches_by_day";
// Stands for the in-list in the report's statement, to find what follows it.
constexpr char placeholder_id[] = "'kq-bench-placeholder'";

// Joins with commas: 'a' and 'b' give 'a','b'. An empty list gives an empty text, and "in ()" is
// not valid SQL, so callers need at least one literal.
std::string listed(const std::vector<std::string>& literals) {
  std::string list;
  for (const std::string& literal : literals) list += (list.empty() ? "" : ",") + literal;
  return list;
}

// Both ends of between count, so the last day is included up to 23:59:59.
std::string in_month(const std::string& first_day, const std::string& last_day) {
  return join({"`", punch_time, "` between '", first_day, " 00:00:00' and '", last_day, " 23:59:59'"});
}

// The key comes last to settle ties: two punches of one employee at the same time still have a
// fixed order.
std::string employee_time_key_order() { return join({" order by `", punch_employee, "`, `", punch_time, "`, `id`"}); }

}  // namespace

// Employee and time lead because the in-list and the time range search by them; shift and category
// follow so that those columns can be read from the index without fetching the row.
std::string create_covering_index() {
  return join({"CREATE INDEX ", covering_index_name, " ON ", punches, " (`", punch_employee, "`, `", punch_time, "`, `",
               punch_shift, "`, `", punch_category, "`)"});
}

std::string drop_covering_index() { return join({"DROP INDEX ", covering_index_name, " ON ", punches}); }

// To be run in this order. A table left by an earlier run goes first, and the copy is filled
// before the original is dropped, which must happen before the rename can take its name. LIKE
// brings the indexes along. `id` is left out of the copied columns, so the rows get new keys.
// ANALYZE comes last, to gather statistics on the filled table.
std::vector<std::string> punches_by_day() {
  const std::string columns = join({"`", punch_employee, "`, `", punch_time, "`, `", punch_shift, "`, `", punch_category, "`"});
  return {join({"DROP TABLE IF EXISTS ", by_day_table}),
          join({"CREATE TABLE ", by_day_table, " LIKE ", punches}),
          join({"INSERT INTO ", by_day_table, " (", columns, ") SELECT ", columns, " FROM ", punches, " ORDER BY `",
                punch_time, "`, `id`"}),
          join({"DROP TABLE ", punches}),
          join({"RENAME TABLE ", by_day_table, " TO ", punches}),
          join({"ANALYZE TABLE ", punches})};
}

std::string month_punch_employees(const std::string& first_day, const std::string& last_day) {
  return join({"select `", punch_employee, "` from ", punches, " where ", in_month(first_day, last_day), " group by `",
               punch_employee, "` order by `", punch_employee, "`"});
}

std::string punch_category_ids() {
  return join({"select `", category_id, "` from ", categories, " where `", category_key, "`='", punch_category_key, "'"});
}

// On an empty table this still gives one row, with NULL in both columns.
std::string punch_key_span() { return join({"select min(`id`), max(`id`) from ", punches}); }

std::string report_punches(const std::vector<std::string>& id_literals, const std::vector<std::string>& category_literals,
                           const std::string& first_day, const std::string& last_day) {
  // The start is the bare date, which compares as midnight. The first eight characters of the day
  // make the month's pattern: 2007-01-01 gives '2007-01-%', so the day must be written as
  // YYYY-MM-DD.
  const report::PunchWindow month{"'" + first_day + "'", "'" + last_day + " 23:59:59'"};
  return report::listed_punches(id_literals, {"'" + first_day.substr(0, 8) + "%'"}, category_literals, {month}, month);
}

// Builds the report's statement with one placeholder id and cuts it in two places: what stands
// before " from " and the table is the columns, what follows "('kq-bench-placeholder') and " is
// the condition. The in-list between them falls away, so each shape can choose its own rows.
PunchParts punch_parts(const std::vector<std::string>& category_literals, const std::string& first_day,
                       const std::string& last_day) {
  const std::string statement = report_punches({placeholder_id}, category_literals, first_day, last_day);
  const std::string from = join({" from ", punches, " where "});
  const std::string after_list = join({"(", placeholder_id, ") and "});
  const std::size_t columns_end = statement.find(from), list_end = statement.find(after_list);
  // Without this test an npos would be taken as a position and the cuts would give wrong SQL. A
  // change in the report's wording stops the benchmark here.
  if (columns_end == std::string::npos || list_end == std::string::npos) {
    throw std::logic_error("the report's punch statement has another shape");
  }
  return {statement.substr(0, columns_end), statement.substr(list_end + after_list.size())};
}

// Forcing the primary index keeps the optimizer off the (employee, time) index, so the order has
// to come from a sort.
std::string scan_ordered(const PunchParts& parts) {
  return join({parts.columns, " from ", punches, " force index (primary) where ", parts.condition,
               employee_time_key_order()});
}

std::string scan_unordered(const PunchParts& parts) {
  return join({parts.columns, " from ", punches, " where ", parts.condition});
}

std::string listed_columns_only(const std::vector<std::string>& id_literals, const std::string& first_day,
                                const std::string& last_day) {
  return join({"select `", punch_employee, "`, `", punch_time, "`, `", punch_shift, "`, `", punch_category, "` from ",
               punches, " where `", punch_employee, "` in (", listed(id_literals), ") and ",
               in_month(first_day, last_day)});
}

// "select " is 7 characters long; dropping it lets the sort key stand ahead of the report's
// columns, so "select a, b" continues as "a, b" after it. Readers find those columns one place
// further on.
std::string scan_keyed(const PunchParts& parts) {
  return join({"select weight_string(`", punch_employee, "`), ", std::string_view(parts.columns).substr(7), " from ",
               punches, " where ", parts.condition});
}

std::string scan_sort_keys(const PunchParts& parts) {
  return join({"select weight_string(`", punch_employee, "`), weight_string(`", punch_time, "`), `id`, ",
               std::string_view(parts.columns).substr(7), " from ", punches, " where ", parts.condition});
}

// Both keys belong to the span, so neighbouring spans must not share one: 1 to 100 is followed by
// 101 to 200, or a punch would come twice.
std::string span_ordered(const PunchParts& parts, long long first_key, long long last_key) {
  return join({"select weight_string(`", punch_employee, "`), weight_string(`", punch_time, "`), `id`, ",
               std::string_view(parts.columns).substr(7), " from ", punches, " where `id` between ",
               std::to_string(first_key), " and ", std::to_string(last_key), " and ", parts.condition,
               employee_time_key_order()});
}

std::string listed_on_primary(const PunchParts& parts, const std::vector<std::string>& id_literals) {
  return join({parts.columns, " from ", punches, " force index (primary) where `", punch_employee, "` in (",
               listed(id_literals), ") and ", parts.condition});
}

// Ids 'a' and 'b' become "select 'a' as kq_id union all select 'b'"; a union takes its column name
// from the first select, so the others need none. union all keeps duplicates, so an id listed
// twice would bring its punches twice. straight_join makes the server read the ids first and then
// look up the punches of each.
std::string listed_as_join(const PunchParts& parts, const std::vector<std::string>& id_literals) {
  std::string chunk;
  for (const std::string& literal : id_literals) {
    chunk += join({chunk.empty() ? "select " : " union all select ", literal, chunk.empty() ? " as kq_id" : ""});
  }
  return join({parts.columns, " from (", chunk, ") chunk straight_join ", punches, " on `", punch_employee,
               "` = chunk.kq_id where ", parts.condition});
}

}  // namespace kq::bench
