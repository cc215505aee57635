// A report file that replaces the one at its path whole or not at all: written at a temporary
// path beside it (one per process, so that a rename never crosses file systems), renamed over it
// by commit(), removed if it never gets there. A good earlier report stays whole when a write fails.
#pragma once

#include <string>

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
  const std::string& temporary_path() const noexcept { return temporary_; }

  // Renames the written temporary file to the path; throws std::runtime_error when it cannot.
  void commit();

 private:
  std::string path_, temporary_;
  bool committed_ = false;
};

}  // namespace kq::report
