#include "data/number.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace kq {

std::string integer_to_text(int32_t value) { return std::to_string(value); }

std::string number_to_text(double value) {
  if (!std::isfinite(value)) return "0";
  if (value == 0) return "0";
  char buffer[400];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (error != std::errc{}) return "0";
  return std::string(buffer, end);
}

std::string boolean_to_text(bool value) { return value ? "真" : "假"; }

namespace {

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// Length of the numeric prefix: digits, then optionally "." and digits; 0 when there is none.
std::size_t numeric_prefix(std::string_view text) noexcept {
  std::size_t i = 0;
  while (i < text.size() && is_digit(text[i])) ++i;
  const std::size_t whole_digits = i;
  if (i < text.size() && text[i] == '.') {
    std::size_t j = i + 1;
    while (j < text.size() && is_digit(text[j])) ++j;
    if (j > i + 1) return j;
  }
  return whole_digits;
}

}  // namespace

double text_to_number(std::string_view text) noexcept {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const std::size_t length = numeric_prefix(text);
  if (length == 0) return 0;
  double magnitude = 0;
  std::from_chars(text.data(), text.data() + length, magnitude, std::chars_format::fixed);
  return negative ? -magnitude : magnitude;
}

int32_t leading_integer(std::string_view text) noexcept {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int64_t magnitude = 0;
  constexpr int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  for (char c : text) {
    if (!is_digit(c)) break;
    magnitude = std::min(limit, magnitude * 10 + (c - '0'));
  }
  const int64_t value = negative ? -magnitude : std::min(magnitude, limit - 1);
  return static_cast<int32_t>(value);
}

double nearest_whole(double value) noexcept { return std::floor(value + 0.5); }

int32_t whole_part(double value) noexcept {
  if (std::isnan(value)) return 0;
  const double truncated = std::trunc(value);
  if (truncated >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (truncated <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(truncated);
}

}  // namespace kq
