// Statements that change how the benchmark's server reads the punches, and the other shapes of
// statement that could read them for the month report (GBK literals).
#pragma once

#include <string>
#include <vector>

namespace kq::bench {

// An index on kqgl_sxb that holds the employee, time, shift and category, and its removal.
std::string create_covering_index();
std::string drop_covering_index();

// Statements that write kqgl_sxb again in the order of its punch times (then of its keys), as a
// host's table fills day by day, under new keys.
std::vector<std::string> punches_by_day();

// The month's employees with punches, in the server's order of their ids, one row each.
std::string month_punch_employees(const std::string& first_day, const std::string& last_day);
// The punch categories' ids.
std::string punch_category_ids();
// The lowest and the highest primary key of kqgl_sxb.
std::string punch_key_span();

// The report's own in-list punch statement for `id_literals` over the month of `first_day`
// (YYYY-MM-DD) to `last_day`, with each category of `category_literals`.
std::string report_punches(const std::vector<std::string>& id_literals, const std::vector<std::string>& category_literals,
                           const std::string& first_day, const std::string& last_day);

// The parts of that statement that any other shape keeps: its columns (the four and the
// condition bits, "select …") and the condition that picks its rows ("((… between …) or …)").
struct PunchParts {
  std::string columns, condition;
};
PunchParts punch_parts(const std::vector<std::string>& category_literals, const std::string& first_day,
                       const std::string& last_day);

// The whole month in one statement, on the clustered index: ordered by employee, time and key
// (the order the index gives the report), or with each row's sort key of its employee and not
// ordered at all.
std::string scan_ordered(const PunchParts& parts);
std::string scan_unordered(const PunchParts& parts);
std::string scan_keyed(const PunchParts& parts);
// The same, not ordered, with the sort keys of both its employee and its time and its key first
// (all that a reader needs to put the rows in the report's order itself).
std::string scan_sort_keys(const PunchParts& parts);
// The rows of a span of primary keys, ordered as above, each with the collation's sort keys of its
// employee and its time and its key first, for a merge of several spans by those keys.
std::string span_ordered(const PunchParts& parts, long long first_key, long long last_key);
// The report's in-list with its four columns only, without the condition bits.
std::string listed_columns_only(const std::vector<std::string>& id_literals, const std::string& first_day,
                                const std::string& last_day);
// The report's in-list, read on the clustered index instead of the (employee, time) index.
std::string listed_on_primary(const PunchParts& parts, const std::vector<std::string>& id_literals);
// The chunk's employees as a derived table, joined to the punches by id.
std::string listed_as_join(const PunchParts& parts, const std::vector<std::string>& id_literals);

}  // namespace kq::bench
