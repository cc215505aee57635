// A progress bar on stderr, drawn only when it is shown (stderr a terminal).
#pragma once

#include <cstddef>

namespace kq::tool {

class ProgressBar {
 public:
  ProgressBar(std::size_t total, bool shown) noexcept : total_(total), shown_(shown && total > 0) {}
  void update(std::size_t done) noexcept;
  // Clears the bar's line.
  void finish() noexcept;

 private:
  std::size_t total_;
  bool shown_;
  int drawn_width_ = -1;
};

}  // namespace kq::tool
