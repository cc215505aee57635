// The employees that a month report of a period covers, as a host lists them from the attendance
// tables: those with a standing shift assignment, a punch in the period, or an exemption.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kq {

// The statement (GBK) that selects each such employee's id once, in its only column. `from` and
// `until` are quoted literals of the period's first moment and of the moment after its end.
std::string report_employees_statement(std::string_view from, std::string_view until);

// The ids of every standing assignment and every exemption, a row each, as stored (GBK).
std::string standing_employees_statement();

// The ids with a punch in consecutive periods, one row for the ids that the server's collation
// takes as one, in columns: the id; 1 when they all have the same bytes; the periods that hold
// one of their punches (bit k for period k). `bounds`: quoted literals of the first period's
// first moment, then of each period's moment after its end (at most 63 periods); a period holds
// the punches that the report's statement of that period lists.
std::string punch_employees_by_period_statement(const std::vector<std::string>& bounds);

}  // namespace kq
