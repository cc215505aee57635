/*
 * Takes readings of a fixed list of global server counters and subtracts an earlier reading from a
 * new one. A caller keeps the first reading, runs its work, and passes the reading back to get the
 * growth.
 */
#include "bench/bench_counters.h"

#include "bench/bench_connection.h"

namespace kq::bench {

const char* const read_counter_names[9] = {"Handler_read_key",
                                           "Handler_read_next",
                                           "Handler_read_rnd_next",
                                           "Innodb_buffer_pool_read_requests",
                                           "Innodb_buffer_pool_reads",
                                           "Sort_rows",
                                           "Sort_merge_passes",
                                           "Rows_sent",
                                           "Bytes_sent"};

Counters read_counters(const Connection& admin) {
  Counters counters;
  for (const char* name : read_counter_names) {
    // One statement per counter, so the values are not from a single instant. A name unknown to
    // the server yields an empty string, on which std::stoll throws.
    counters[name] = std::stoll(admin.value(std::string("SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS "
                                                        "WHERE VARIABLE_NAME = '") + name + "'"));
  }
  return counters;
}

Counters read_counters_since(const Counters& before, const Connection& admin) {
  Counters delta = read_counters(admin);
  // Both readings use the same name list, so at() finds each name.
  for (auto& [name, value] : delta) value -= before.at(name);
  return delta;
}

}  // namespace kq::bench
