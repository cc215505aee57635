// The month's punches read by each shape of statement that could give the month report what it
// reads of them (each employee's rows together, in the (employee, time, key) order of the host's
// index, with the server's condition bits), beside the bare read's one scan of the month: the
// server's CPU, the wall time, the rows and the pages of each, and whether each gives the report's
// rows in the report's order: on the table as the demo writes it (each employee's rows together),
// then on the same rows written again in the order of their times, which the table keeps after.
#pragma once

#include <string>

namespace kq::bench {

class Connection;
struct Options;

void measure_statement_shapes(const Options& options, const Connection& admin, const std::string& socket,
                              int server_pid, const std::string& database);

}  // namespace kq::bench
