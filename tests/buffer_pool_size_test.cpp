// The demo server's buffer pool: large enough for the demo data, never below the server's
// default, never beyond a quarter of the machine's memory.
#include <gtest/gtest.h>

#include "host/kq035/buffer_pool_size.h"

namespace kq::tool {
namespace {

TEST(BufferPoolSizeTest, HoldsTheDataWithinTheMachinesMemory) {
  constexpr std::uint64_t mib = 1 << 20, gib = 1024 * mib;
  struct Case {
    std::uint64_t data, memory, pool;
  };
  const Case cases[] = {
      {0, 16 * gib, 128 * mib},                  // an empty server keeps the default
      {100 * mib, 16 * gib, 128 * mib},          // 125 MiB fit in one step
      {103 * mib, 16 * gib, 256 * mib},          // a quarter more than the data: past one step
      {1500 * mib, 16 * gib, 1920 * mib},        // a 100,000-employee month
      {20 * gib, 16 * gib, 4 * gib},             // a quarter of the memory at most
      {20 * gib, 256 * mib, 128 * mib},          // but never below the default
  };
  for (const Case& c : cases) {
    EXPECT_EQ(demo_buffer_pool_bytes(c.data, c.memory), c.pool) << c.data / mib << " MiB of data";
  }
}

}  // namespace
}  // namespace kq::tool
