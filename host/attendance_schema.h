// The host's attendance tables, as a host creates them (GBK), with the indexes that keep every
// statement of a scoring run an index lookup. Used by the demo database and the tests. Punch times
// are stored as DATETIME-shaped text, so that the day statement's `like 'YYYY-MM-DD%'` is a range
// of the (employee, time) index instead of a scan of the employee's whole history.
#pragma once

#include <string>
#include <vector>

namespace kq {

// CREATE TABLE statements for the eight tables, in the current database.
std::vector<std::string> attendance_schema_statements();

}  // namespace kq
