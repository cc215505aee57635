#include "host/kq035/progress_bar.h"

#include <cstdio>
#include <string>

namespace kq::tool {
namespace {
constexpr int bar_width = 40;
}

void ProgressBar::update(std::size_t done) noexcept {
  if (!shown_) return;
  const int filled = static_cast<int>(done * bar_width / total_);
  if (filled == drawn_width_ && done != total_) return;
  drawn_width_ = filled;
  const std::string bar = std::string(static_cast<std::size_t>(filled), '#') + std::string(static_cast<std::size_t>(bar_width - filled), ' ');
  std::fprintf(stderr, "\r[%s] %zu/%zu", bar.c_str(), done, total_);
  std::fflush(stderr);
}

void ProgressBar::finish() noexcept {
  if (!shown_) return;
  std::fprintf(stderr, "\r%*s\r", bar_width + 30, "");
  std::fflush(stderr);
}

}  // namespace kq::tool
