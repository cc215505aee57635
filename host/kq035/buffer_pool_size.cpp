#include "host/kq035/buffer_pool_size.h"

#include <algorithm>

namespace kq::tool {

std::uint64_t demo_buffer_pool_bytes(std::uint64_t data_bytes, std::uint64_t memory_bytes) {
  constexpr std::uint64_t step = std::uint64_t{128} << 20;
  const std::uint64_t wanted = data_bytes + data_bytes / 4;
  const std::uint64_t steps = std::max<std::uint64_t>(1, (wanted + step - 1) / step);
  const std::uint64_t most = std::max<std::uint64_t>(1, memory_bytes / 4 / step);
  return std::min(steps, most) * step;
}

}  // namespace kq::tool
