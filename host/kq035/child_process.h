// Other programs the tool runs: the server's installer (waited for) and the server itself
// (detached in its own session, left running).
#pragma once

#include <string>
#include <vector>

namespace kq::tool {

// Runs the program with stdin from /dev/null and its output appended to `log_path`; answers
// its exit status (127 when it cannot start, 128 + N for signal N).
int run_program(const std::vector<std::string>& argv, const std::string& log_path);

// Starts the program in a new session, detached from the tool, output to `log_path`.
void start_detached(const std::vector<std::string>& argv, const std::string& log_path);

// The program's path on PATH, else `fallback`.
std::string find_program(const std::string& name, const std::string& fallback);

}  // namespace kq::tool
