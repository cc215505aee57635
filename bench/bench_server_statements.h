// Statements that change how the benchmark's server reads the punches (GBK literals).
#pragma once

#include <string>

namespace kq::bench {

// An index on kqgl_sxb that holds the employee, time, shift and category, and its removal.
std::string create_covering_index();
std::string drop_covering_index();

}  // namespace kq::bench
