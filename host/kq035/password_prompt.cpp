#include "host/kq035/password_prompt.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>

#include "host/kq035/tool_error.h"
#include "report/translation.h"

namespace kq::tool {
namespace {

// The controlling terminal, closed with its owner.
class Terminal {
 public:
  Terminal() : fd_(open("/dev/tty", O_RDWR | O_CLOEXEC)) {
    if (fd_ < 0) throw ToolError(report::tr("a password prompt needs a terminal"));
  }
  ~Terminal() { close(fd_); }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  int fd() const noexcept { return fd_; }

 private:
  int fd_;
};

// The terminal's settings before the prompt, for a signal that ends the tool during it.
int prompt_fd = -1;
termios settings_before_prompt{};

constexpr std::array<int, 4> ending_signals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Ctrl-C at the prompt: the echo back on, then the signal's own ending.
extern "C" void restore_echo_and_end(int signal_number) {
  tcsetattr(prompt_fd, TCSAFLUSH, &settings_before_prompt);
  (void)!write(prompt_fd, "\n", 1);
  ::signal(signal_number, SIG_DFL);
  raise(signal_number);
}

// Echo off while it lives, also if a signal ends the tool meanwhile; the terminal's settings
// back afterwards.
class EchoOff {
 public:
  explicit EchoOff(int fd) : fd_(fd), restored_(tcgetattr(fd, &saved_) == 0) {
    if (!restored_) return;
    prompt_fd = fd;
    settings_before_prompt = saved_;
    struct sigaction restoring {};
    restoring.sa_handler = restore_echo_and_end;
    sigemptyset(&restoring.sa_mask);
    for (std::size_t i = 0; i < ending_signals.size(); ++i) sigaction(ending_signals[i], &restoring, &previous_[i]);
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(fd_, TCSAFLUSH, &quiet);
  }
  ~EchoOff() {
    if (!restored_) return;
    tcsetattr(fd_, TCSAFLUSH, &saved_);
    for (std::size_t i = 0; i < ending_signals.size(); ++i) sigaction(ending_signals[i], &previous_[i], nullptr);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  int fd_;
  termios saved_{};
  bool restored_;
  std::array<struct sigaction, ending_signals.size()> previous_{};
};

void write_text(int fd, const std::string& text) {
  if (write(fd, text.data(), text.size()) < 0) throw ToolError(report::tr("cannot write the password prompt"));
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
