// What a person waits for beyond the month's own computation: `kq035 serve`'s month against the
// command line's, and the employee listing's share of a report.
#pragma once

#include <string>

#include "bench/bench_figures.h"

namespace kq::bench {

struct Options;

// /api/month of a `kq035 serve` over `database` against `kq035 month --format json`, both at the
// core count's jobs, interleaved `options.month_repeats` times (at least 3): serve_cli_ratio.
void measure_serve_month(const Options& options, const std::string& socket, const std::string& database,
                         int employees, Figures& figures);

// Only serve_cli_ratio, on a database of `options.employees` employees (--serve-month).
int run_serve_month(const Options& options);

// What the report's workers wait for (the standing employees' statement), sent alone, against a
// report at 15 jobs on `database`: list_share_15_jobs; the whole list's statement beside it.
void measure_listing_share(const Options& options, const std::string& socket, int server_pid,
                           const std::string& database, int employees, Figures& figures);

}  // namespace kq::bench
