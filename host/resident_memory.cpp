/*
 * Scales statm's second field, resident pages, to KiB; an unreadable file gives 0.
 */
#include "host/resident_memory.h"

#include <unistd.h>

#include <fstream>

namespace kq {

long resident_kib() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace kq
