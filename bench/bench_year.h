// The year report against the floor of reading its rows.
#pragma once

#include <string>

#include "bench/bench_connection.h"

namespace kq::bench {

struct Figures;
struct Options;

// year_bare_ratio at `options.employees` and ten times as many: the year report at one job over
// the bare read of the year's rows, on a twelve-month demo database of each size.
void measure_year_report(const Options& options, const Connection& admin, const std::string& socket, int server_pid,
                         Figures& figures);

}  // namespace kq::bench
