// The server's global status counters that tell how it read (index lookups, rows walked, pages
// asked of the buffer pool and read from disk, rows sorted, rows and bytes sent), taken before and after a measurement.
#pragma once

#include <map>
#include <string>

namespace kq::bench {

class Connection;

using Counters = std::map<std::string, long long>;

extern const char* const read_counter_names[9];

Counters read_counters(const Connection& admin);
// The counters' growth since `before`.
Counters read_counters_since(const Counters& before, const Connection& admin);

}  // namespace kq::bench
