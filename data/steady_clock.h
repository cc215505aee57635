// A clock that only moves forward, for measuring how long a statement ran.
#pragma once

#include <cstdint>

namespace kq {

// Milliseconds since an arbitrary start, never set back.
int64_t steady_milliseconds() noexcept;

}  // namespace kq
