// A file descriptor closed with its owner, and whole-buffer reads and writes on it.
#pragma once

#include <cstddef>
#include <utility>

namespace kq::tool {

class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
  ~FileDescriptor() { reset(); }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const noexcept { return fd_; }
  bool open() const noexcept { return fd_ >= 0; }
  void reset() noexcept;

 private:
  int fd_ = -1;
};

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
