// A progress bar on stderr, drawn only when it is shown (stderr a terminal): one line, redrawn
// to the terminal's width at every update so that it never wraps, with the employees scored
// per second and the time left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kq::tool {

// 1000 as "1,000".
std::string grouped_number(std::size_t number);

// The bar's line for a terminal `columns` wide: "[####  ] 256 of 1,000 employees  8.1/s  0:04 left".
std::string progress_line(std::size_t done, std::size_t total, double seconds, std::size_t columns);

class ProgressBar {
 public:
  ProgressBar(std::size_t total, bool shown) noexcept;
  void update(std::size_t done) noexcept;
  // Clears the bar's line.
  void finish() noexcept;

 private:
  std::size_t total_;
  bool shown_;
  std::int64_t started_ns_, drawn_ns_ = 0;  // on the steady clock
};

}  // namespace kq::tool
