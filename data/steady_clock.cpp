#include "data/steady_clock.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <time.h>
#endif

namespace kq {

int64_t steady_milliseconds() noexcept {
#if defined(_WIN32)
  return static_cast<int64_t>(GetTickCount64());
#else
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
#endif
}

}  // namespace kq
