// The benchmark's command line.
#pragma once

#include <string>
#include <vector>

namespace kq::bench {

struct Options {
  std::string socket;               // a running server's socket; empty: start a private one
  std::string pid_file;             // that server's pid file, for its CPU time (optional)
  std::string tool;                 // the kq035 tool; empty: beside this program
  int employees = 1000;             // employees of the month report's database
  int runs = 41;                    // repeated runs per timed figure
  int employee = 1;                 // the typical employee's number (E0001)
  std::vector<long> scale_rows{10'000, 100'000, 1'000'000};
  std::vector<int> jobs;            // empty: 1, 2, 4 and the core count
  int month_repeats = 3;            // month reports per job count
  int memory_first = 1'000;         // runs before the first RSS reading
  int memory_last = 10'000;         // runs before the second
  bool json = false;
  bool quick = false;
  bool server_shapes = false;       // only the server's CPU for each way it may read the punches
  bool statement_shapes = false;    // of those, only the shapes of statement (not the settings)
  bool serve_month = false;         // only serve's month against the command line's
  bool memory_child = false;        // internal: this process only runs the memory figure
  std::string database;             // internal: the memory child's database
  std::vector<std::string> server_options;  // added to the private server's command line
};

// The options of the command line; prints usage and exits on --help or an error.
Options parse_options(int argc, char** argv);

}  // namespace kq::bench
