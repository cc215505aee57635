/*
 * Stores pieces of bytes one after another, each behind its 32-bit length, and reads them back
 * from the start. append() gathers them in buffer_ and writes once a mebibyte is reached;
 * for_each() first flushes the rest. Reading uses explicit offsets and leaves the file's write
 * position alone, so more pieces can be appended after a pass.
 */
#include "report/spool_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "report/temporary_folder.h"
#include "report/translation.h"
#include "report/write_all.h"

namespace kq::report {
namespace {

constexpr std::size_t buffer_size = 1 << 20;

std::runtime_error spool_error(const char* what, int error = errno) {
  return std::runtime_error(tr_format("cannot keep the report in a temporary file: {what}: {reason}", fmt::arg("what", tr(what)),
                                      fmt::arg("reason", system_error_text(error))));
}

// O_TMPFILE where the file system has it, else a named file removed at once.
int unnamed_file() {
  const std::string folder = temporary_folder();
  const int file = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (file >= 0) return file;
  std::string name = folder + "/kq035-report-XXXXXX";
  const int named = mkostemp(name.data(), O_CLOEXEC);
  if (named < 0) throw spool_error(folder.c_str());
  unlink(name.c_str());
  return named;
}

std::size_t read_at(int file, char* into, std::size_t size, off_t offset) {
  for (;;) {
    // May return fewer bytes than asked for; 0 means the end of the file. A read interrupted by a
    // signal is repeated.
    const ssize_t got = pread(file, into, size, offset);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throw spool_error(N_("read"));
  }
}

uint32_t length_at(const std::string& bytes, std::size_t at) {
  uint32_t length = 0;
  // Copied because a length can start at any byte, aligned or not.
  std::memcpy(&length, bytes.data() + at, sizeof length);
  return length;
}

}  // namespace

SpoolFile::SpoolFile() : file_(unnamed_file()) {}

SpoolFile::~SpoolFile() { close(file_); }

void SpoolFile::append(std::string_view piece) {
  const auto length = static_cast<uint32_t>(piece.size());
  buffer_.append(reinterpret_cast<const char*>(&length), sizeof length);
  buffer_ += piece;
  if (buffer_.size() >= buffer_size) flush();
}

void SpoolFile::flush() {
  if (const int error = write_all(file_, buffer_)) throw spool_error(N_("write"), error);
  buffer_.clear();
}

void SpoolFile::for_each(const std::function<void(std::string_view)>& visit) {
  flush();
  std::string bytes;
  std::size_t at = 0;  // where the next piece's length is in `bytes`
  for (off_t offset = 0;;) {
    // A piece cut off by the end of the last read moves to the front: with a length of 10 and 6 of
    // its bytes present, kept is 10, and the next read continues behind them.
    const std::size_t kept = bytes.size() - at;
    bytes.erase(0, at);
    at = 0;
    bytes.resize(kept + buffer_size);
    const std::size_t got = read_at(file_, bytes.data() + kept, buffer_size, offset);
    bytes.resize(kept + got);
    offset += static_cast<off_t>(got);
    // The length is read only once its four bytes are there. The view passed to visit points into
    // `bytes` and is valid only during that call.
    while (bytes.size() - at >= sizeof(uint32_t) && bytes.size() - at - sizeof(uint32_t) >= length_at(bytes, at)) {
      const uint32_t length = length_at(bytes, at);
      visit(std::string_view(bytes).substr(at + sizeof length, length));
      at += sizeof length + length;
    }
    if (got == 0) return;
  }
}

}  // namespace kq::report
