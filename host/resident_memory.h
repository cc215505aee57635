// The resident memory of this process, for the hosts that watch it over many runs (the benchmark
// and the long-run test).
#pragma once

namespace kq {

// The resident set of this process in KiB, as /proc/self/statm counts it.
long resident_kib();

}  // namespace kq
