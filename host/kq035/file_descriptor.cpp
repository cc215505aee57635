/*
 * Creates pipes whose ends have an owner from the start, and moves whole buffers through a
 * descriptor by repeating the system call until the byte count is reached.
 */
#include "host/kq035/file_descriptor.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/kq035/tool_error.h"
#include "report/translation.h"

namespace kq::tool {

Pipe make_pipe() {
  int ends[2];
  if (pipe(ends) != 0) throw ToolError(report::tr_format("cannot create a pipe: {reason}", fmt::arg("reason", report::system_error_text(errno))));
  return {FileDescriptor(ends[0]), FileDescriptor(ends[1])};
}

bool read_exactly(int fd, void* buffer, std::size_t size) noexcept {
  auto* at = static_cast<char*>(buffer);
  while (size > 0) {
    const ssize_t got = read(fd, at, size);
    // A signal came before any byte was moved, so the same request is made again from the same
    // place.
    if (got < 0 && errno == EINTR) continue;
    // Zero is end of file: if 3 of 8 bytes had arrived, those 3 stay in the buffer.
    if (got <= 0) return false;
    at += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

bool write_exactly(int fd, const void* buffer, std::size_t size) noexcept {
  const auto* at = static_cast<const char*>(buffer);
  while (size > 0) {
    const ssize_t put = write(fd, at, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    at += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace kq::tool
