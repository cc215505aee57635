#include "report/replacing_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "report/translation.h"

namespace kq::report {

ReplacingFile::ReplacingFile(std::string path)
    : path_(std::move(path)), temporary_(path_ + ".partial-" + std::to_string(getpid())) {
  const int file = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (file < 0) throw std::runtime_error(tr_format("cannot write {file}: {reason}", fmt::arg("file", path_), fmt::arg("reason", system_error_text(errno))));
  ::close(file);
}

ReplacingFile::~ReplacingFile() {
  if (!committed_) std::remove(temporary_.c_str());
}

void ReplacingFile::commit() {
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    throw std::runtime_error(tr_format("cannot write {file}: {reason}", fmt::arg("file", path_), fmt::arg("reason", system_error_text(errno))));
  }
  committed_ = true;
}

}  // namespace kq::report
