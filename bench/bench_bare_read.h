// The floor of the month report: the rows that the report needs, read once through the client
// library (one select per table) and dropped, measured in the same run as the snapshot engine's
// report of the same database, with the server's counters of each.
#pragma once

#include <string>
#include <vector>

#include "bench/bench_figures.h"

namespace kq::bench {

struct Options;

// The selects of the bare read of the period from `first_day` to `last_day` (YYYY-MM-DD): the
// period's punches, the assignments, shifts, holidays, rules, exemptions, punch categories and the
// full score (GBK).
std::vector<std::string> bare_read_statements(const std::string& first_day, const std::string& last_day);

struct BareSample {
  double wall = 0;
  double server_cpu = 0;
  long long rows = 0;
};

// The bare read of the period on a new connection, as a report opens its own: its wall time, the
// server's CPU meanwhile and the rows read.
BareSample bare_read(const std::string& socket, const std::string& database, int server_pid,
                     const std::string& first_day, const std::string& last_day);

// What a measurement of the bare read gives besides its row of the table: nothing more, the
// required figures (ratios, tool CPU per employee, speed-up at four jobs), or the ratio at scale.
enum class BareReadFigures { row_only, required, at_scale };

// The bare read and the report at one job and at every core on `database` (`employees`
// employees), and at four jobs for the required figures, each `options.month_repeats` times
// interleaved; adds the row of `employees` to figures.bare_read_table.
void measure_bare_read(const Options& options, const Connection& admin, const std::string& socket, int server_pid,
                       const std::string& database, int employees, BareReadFigures kind, Figures& figures);

// The table of every size measured: employees, report at one job, bare read, ratio, report at
// every core.
void print_bare_read_table(const Figures& figures);

}  // namespace kq::bench
