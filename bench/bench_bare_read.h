// The floor of the month report: the rows that the report needs, read once through the client
// library (one select per table) and dropped, measured in the same run as the snapshot engine's
// report of the same database, with the server's counters of each.
#pragma once

#include <string>
#include <vector>

#include "bench/bench_figures.h"

namespace kq::bench {

struct Options;

// The selects of the bare read of 2007-01: the month's punches, the assignments, shifts, holidays,
// rules, exemptions, punch categories and the full score (GBK).
std::vector<std::string> bare_read_statements();

// The bare read, the report at one job and at four on `database` (`employees` employees), each
// `options.month_repeats` times interleaved; the figures of `employees` (the ratios, the tool's
// CPU per employee, the speed-up at four jobs), or only the ratio at scale when `at_scale`.
void measure_bare_read(const Options& options, const Connection& admin, const std::string& socket, int server_pid,
                       const std::string& database, int employees, bool at_scale, Figures& figures);

}  // namespace kq::bench
