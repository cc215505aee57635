/*
 * Formats the progress of a scoring run as one line and redraws it in place on stderr. ProgressBar
 * keeps the clock and decides when to draw; progress_line only computes text from the numbers it
 * is given. A bar that is not shown, or whose drawing once threw, stays silent in update and
 * finish alike.
 */
#include "host/kq035/progress_bar.h"

#include <unistd.h>

#include <fmt/format.h>

#include <chrono>
#include <cstdio>

#include "host/kq035/terminal_columns.h"
#include "report/text_width.h"
#include "report/translation.h"

namespace kq::tool {
namespace {

constexpr std::int64_t redraw_ns = 100'000'000;

std::int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string time_left(std::size_t done, std::size_t total, double seconds) {
  if (done == 0) return "";
  // The average time per employee so far, times those still to do, rounded to whole seconds: 256
  // of 1,000 in 32 s is 0.125 s each, so 744 more take 93 s, shown as 1:33.
  const auto left = static_cast<long>(seconds / static_cast<double>(done) * static_cast<double>(total - done) + 0.5);
  return report::tr_format("  {minutes}:{seconds} left", fmt::arg("minutes", left / 60),
                           fmt::arg("seconds", fmt::format("{:02}", left % 60)));
}

}  // namespace

std::string grouped_number(std::size_t number) {
  std::string digits = std::to_string(number);
  // Working from the right keeps the positions still to come valid: 1234567 becomes 1234,567 and
  // then 1,234,567.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

std::string progress_line(std::size_t done, std::size_t total, double seconds, std::size_t columns) {
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  const std::string figures =
      report::tr_format(" {done} of {total} employees  {rate}/s", fmt::arg("done", grouped_number(done)),
                        fmt::arg("total", grouped_number(total)), fmt::arg("rate", fmt::format("{:.1f}", rate))) +
      time_left(done, total, seconds);
  // The last column stays free: writing into it makes some terminals wrap.
  const std::size_t room = columns > 1 ? columns - 1 : 0;
  const std::size_t width = report::display_width(figures);
  if (width > room) return std::string(report::fit_width(figures, room));
  // A bar needs its two brackets and at least one cell, so with fewer than 3 free columns the
  // figures stand alone.
  const std::size_t inside = room - width >= 3 ? room - width - 2 : 0;
  if (inside == 0) return figures;
  // Rounds down, so the bar is full only at the end: 256 of 1,000 in 37 cells fills 9. done must
  // not exceed total, or inside - filled below would wrap around.
  const std::size_t filled = total == 0 ? inside : done * inside / total;
  return "[" + std::string(filled, '#') + std::string(inside - filled, ' ') + "]" + figures;
}

ProgressBar::ProgressBar(std::size_t total, bool shown) noexcept
    : total_(total), shown_(shown && total > 0), started_ns_(steady_ns()) {}

void ProgressBar::update(std::size_t done) noexcept {
  if (!shown_) return;
  const std::int64_t now = steady_ns();
  // The last update is drawn however soon it comes, so that the line reaches the total.
  if (now - drawn_ns_ < redraw_ns && done != total_) return;
  drawn_ns_ = now;
  try {
    const std::string line = progress_line(done, total_, static_cast<double>(now - started_ns_) / 1e9, terminal_columns(STDERR_FILENO).value_or(80));
    std::fprintf(stderr, "\r%s\x1b[K", line.c_str());
    std::fflush(stderr);
  } catch (...) {
    // An exception must not leave a noexcept method, as that would end the program; the bar gives
    // up instead and scoring goes on.
    shown_ = false;
  }
}

void ProgressBar::finish() noexcept {
  if (!shown_) return;
  std::fprintf(stderr, "\r\x1b[K");
  std::fflush(stderr);
}

}  // namespace kq::tool
