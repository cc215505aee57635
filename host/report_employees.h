// The employees that a month report of a period covers, as a host lists them from the attendance
// tables: those with a standing shift assignment, a punch in the period, or an exemption.
#pragma once

#include <string>
#include <string_view>

namespace kq {

// The statement (GBK) that selects each such employee's id once, in its only column. `from` and
// `until` are quoted literals of the period's first moment and of the moment after its end.
std::string report_employees_statement(std::string_view from, std::string_view until);

}  // namespace kq
