// The server's CPU for the month report against the bare read of its rows, measured in one run
// for each way the server may be set to read the report's punches: as it stands, with
// multi-range reads in row-id order, with InnoDB's adaptive hash index, and with an index that
// holds every column the report reads of the punches; then the punches alone by each shape of
// statement (bench/bench_statement_shapes.h), and the report once more on the punches written
// again day by day.
#pragma once

namespace kq::bench {

struct Options;

// Runs the comparison on a private server (or on `options.socket`, where only the index is
// tried, the server's settings being someone else's) and prints it; 0 on success.
int run_server_shapes(const Options& options);

}  // namespace kq::bench
