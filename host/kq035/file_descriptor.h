// Pipes of descriptors closed with their owner, and whole-buffer reads and writes on a descriptor.
#pragma once

#include <cstddef>

#include "host/support/file_descriptor.h"

namespace kq::tool {

using support::FileDescriptor;

// A pipe's two ends.
struct Pipe {
  FileDescriptor read_end, write_end;
};
Pipe make_pipe();

// False at end of file (also after part of the buffer) or on an error.
bool read_exactly(int fd, void* buffer, std::size_t size) noexcept;
// False when the other end has gone.
bool write_exactly(int fd, const void* buffer, std::size_t size) noexcept;

}  // namespace kq::tool
