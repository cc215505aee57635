#include "bench/bench_stats.h"

#include <algorithm>
#include <cstdio>

namespace kq::bench {
namespace {

// The value at fraction `q` of sorted values, interpolated linearly between neighbours.
double quantile(const std::vector<double>& sorted, double q) {
  const double position = q * static_cast<double>(sorted.size() - 1);
  const auto below = static_cast<std::size_t>(position);
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  const double fraction = position - static_cast<double>(below);
  return sorted[below] + (sorted[above] - sorted[below]) * fraction;
}

}  // namespace

Summary summarize(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  return {quantile(values, 0.5), quantile(values, 0.25), quantile(values, 0.75), values.size()};
}

std::string describe(const Summary& summary, double scale, const char* unit) {
  char text[160];
  std::snprintf(text, sizeof text, "%.3f %s [IQR %.3f .. %.3f] (n=%zu)", summary.median * scale, unit,
                summary.first_quartile * scale, summary.third_quartile * scale, summary.samples);
  return text;
}

}  // namespace kq::bench
