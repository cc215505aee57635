// An unnamed temporary file that a report writes its rows to and reads back, as often as it
// needs, instead of holding them in memory. Only this process can open it, and it is gone when
// closed, whatever ends the process.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kq::report {

class SpoolFile {
 public:
  // In $TMPDIR, or /tmp; throws std::runtime_error when no file can be made there.
  SpoolFile();
  ~SpoolFile();
  SpoolFile(const SpoolFile&) = delete;
  SpoolFile& operator=(const SpoolFile&) = delete;

  // Appends one piece; read back whole and in order. Throws std::runtime_error when the disk fails.
  void append(std::string_view piece);
  // Each piece in order.
  void for_each(const std::function<void(std::string_view piece)>& visit);

 private:
  void flush();

  int file_ = -1;
  std::string buffer_;  // pieces not yet written, each after its length
};

}  // namespace kq::report
