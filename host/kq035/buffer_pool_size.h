// The InnoDB buffer pool that holds the demo data in memory, so that a month of a large demo
// company is read from memory rather than from disk.
#pragma once

#include <cstdint>

namespace kq::tool {

// The tablespaces' size and a quarter more, in whole 128 MiB steps (the server's unit of
// resizing), at least the server's default of 128 MiB and at most a quarter of the machine's memory.
std::uint64_t demo_buffer_pool_bytes(std::uint64_t data_bytes, std::uint64_t memory_bytes);

}  // namespace kq::tool
