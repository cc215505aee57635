// A report file that replaces the one at its path whole or not at all: written at a temporary
// path beside it (one per process, so that a rename never crosses file systems), renamed over it
// by commit(), removed if it never gets there. A good earlier report stays whole when a write fails.
// A path that names a device or a pipe (/dev/stdout, a FIFO) is not replaced but written into,
// from a temporary file in $TMPDIR, once the report is whole; a symbolic link stays a link and the
// file it names is replaced.
#pragma once

#include <string>
#include <string_view>

namespace kq::report {

class ReplacingFile {
 public:
  // Creates the temporary file at once, so that a folder that cannot be written is said at
  // once; throws std::runtime_error ("cannot write PATH: reason").
  explicit ReplacingFile(std::string path);
  // Removes the temporary file unless commit() renamed it.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  const std::string& path() const noexcept { return path_; }
  // For a writer that opens the file by its name (the workbook) instead of calling write().
  const std::string& temporary_path() const noexcept { return temporary_; }

  // Appends to the temporary file; throws std::runtime_error ("cannot write PATH: reason") when
  // a byte does not reach it (a full disk, a file size limit).
  void write(std::string_view bytes);

  // Puts the written temporary file in the path's place; throws std::runtime_error when it cannot.
  void commit();

 private:
  [[noreturn]] void fail(int error) const;
  void copy_into_target();

  std::string path_;
  std::string target_;     // the file that the report replaces or is written into
  bool in_place_ = false;  // the target is a device or a pipe: written into, not replaced
  std::string temporary_;
  int file_ = -1;  // the temporary file, open for write()
  bool committed_ = false;
};

}  // namespace kq::report
