// Median and interquartile range of repeated measurements: machines are noisy, so every figure
// is a median with its spread.
#pragma once

#include <string>
#include <vector>

namespace kq::bench {

struct Summary {
  double median = 0;
  double first_quartile = 0;
  double third_quartile = 0;
  std::size_t samples = 0;

  double spread() const noexcept { return third_quartile - first_quartile; }
};

// The summary of `values` (empty gives zeros).
Summary summarize(std::vector<double> values);

// "median [q1 .. q3] unit (n samples)", the values scaled by `scale`.
std::string describe(const Summary& summary, double scale, const char* unit);

}  // namespace kq::bench
