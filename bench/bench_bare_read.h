// The floor of a report of a period: reading, once, through the client library, the rows that the
// report needs (one select per table: the period's punches, the assignments, shifts, holidays,
// rules, exemptions, categories and the full score), each row fetched and dropped.
#pragma once

#include "bench/bench_connection.h"

namespace kq::bench {

// Seconds of one bare read of the period from its first day to its last (OLE Automation dates).
double bare_read_seconds(const Connection& connection, double first_day, double last_day);

}  // namespace kq::bench
