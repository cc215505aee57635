#include "report/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "report/temporary_folder.h"
#include "report/translation.h"
#include "report/write_all.h"

namespace kq::report {
namespace {

// Where a report at `path` lands: the file that a symbolic link names, so that the link stays, and
// whether that file is written into (a device, a pipe, a link that leads to no name) or replaced.
std::pair<std::string, bool> target_of(const std::string& path) {
  struct stat status{};
  std::string target = path;
  if (lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) return {path, true};
    target = resolved.get();
  }
  if (stat(target.c_str(), &status) != 0) return {target, false};
  return {target, !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)};
}

bool is_folder(const std::string& path) {
  struct stat status{};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

ReplacingFile::ReplacingFile(std::string path) : path_(std::move(path)) {
  std::tie(target_, in_place_) = target_of(path_);
  if (is_folder(target_)) fail(EISDIR);
  if (in_place_) {
    temporary_ = temporary_folder() + "/kq035-output-XXXXXX";
    file_ = mkostemp(temporary_.data(), O_CLOEXEC);
  } else {
    temporary_ = target_ + ".partial-" + std::to_string(getpid());
    file_ = open(temporary_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  }
  if (file_ < 0) fail(errno);
}

ReplacingFile::~ReplacingFile() {
  if (file_ >= 0) ::close(file_);
  if (!committed_) std::remove(temporary_.c_str());
}

void ReplacingFile::fail(int error) const {
  throw std::runtime_error(tr_format("cannot write {file}: {reason}", fmt::arg("file", path_), fmt::arg("reason", system_error_text(error))));
}

void ReplacingFile::write(std::string_view bytes) {
  if (const int error = write_all(file_, bytes)) fail(error);
}

void ReplacingFile::commit() {
  if (in_place_) copy_into_target();
  // A file system may say only when the data goes to the disk, or at close, that it did not fit;
  // and a report renamed into place before its data is on the disk may be empty after a crash.
  if (!in_place_ && fsync(file_) != 0) fail(errno);
  if (::close(std::exchange(file_, -1)) != 0) fail(errno);
  if (in_place_) return;
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
  committed_ = true;
}

void ReplacingFile::copy_into_target() {
  const int into = open(target_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (into < 0) fail(errno);
  std::string buffer(1 << 16, '\0');
  int error = 0;
  for (off_t offset = 0; error == 0;) {
    const ssize_t got = pread(file_, buffer.data(), buffer.size(), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = errno;
    if (got <= 0) break;
    error = write_all(into, std::string_view(buffer).substr(0, static_cast<std::size_t>(got)));
    offset += got;
  }
  if (::close(into) != 0 && error == 0) error = errno;
  if (error != 0) fail(error);
}

}  // namespace kq::report
