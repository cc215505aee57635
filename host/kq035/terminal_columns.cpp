/*
 * Asks the terminal driver for its window size and treats zero columns as unknown.
 */
#include "host/kq035/terminal_columns.h"

#include <sys/ioctl.h>

namespace kq::tool {

std::optional<std::size_t> terminal_columns(int descriptor) {
  winsize size{};
  if (ioctl(descriptor, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return std::nullopt;
  return size.ws_col;
}

}  // namespace kq::tool
