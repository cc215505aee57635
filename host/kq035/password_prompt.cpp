#include "host/kq035/password_prompt.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "host/kq035/tool_error.h"

namespace kq::tool {
namespace {

// The controlling terminal, closed with its owner.
class Terminal {
 public:
  Terminal() : fd_(open("/dev/tty", O_RDWR | O_CLOEXEC)) {
    if (fd_ < 0) throw ToolError("a password prompt needs a terminal");
  }
  ~Terminal() { close(fd_); }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  int fd() const noexcept { return fd_; }

 private:
  int fd_;
};

// Echo off while it lives; the terminal's settings back afterwards.
class EchoOff {
 public:
  explicit EchoOff(int fd) : fd_(fd), restored_(tcgetattr(fd, &saved_) == 0) {
    if (!restored_) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(fd_, TCSAFLUSH, &quiet);
  }
  ~EchoOff() {
    if (restored_) tcsetattr(fd_, TCSAFLUSH, &saved_);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  int fd_;
  termios saved_{};
  bool restored_;
};

void write_text(int fd, const std::string& text) {
  if (write(fd, text.data(), text.size()) < 0) throw ToolError("cannot write the password prompt");
}

}  // namespace

std::string prompt_password(const std::string& prompt) {
  const Terminal terminal;
  write_text(terminal.fd(), prompt);
  std::string password;
  {
    const EchoOff quiet(terminal.fd());
    char byte = 0;
    while (read(terminal.fd(), &byte, 1) == 1 && byte != '\n' && byte != '\r') password.push_back(byte);
  }
  write_text(terminal.fd(), "\n");
  return password;
}

}  // namespace kq::tool
