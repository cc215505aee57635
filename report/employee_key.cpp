#include "report/employee_key.h"

namespace kq::report {
namespace {

constexpr std::size_t longest_id = 256;
constexpr char digits[] = "0123456789abcdef";

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string key_of_employee(std::string_view gbk) {
  std::string key;
  key.reserve(gbk.size() * 2);
  for (const char c : gbk) {
    const auto byte = static_cast<unsigned char>(c);
    key += digits[byte >> 4];
    key += digits[byte & 15];
  }
  return key;
}

std::optional<std::string> employee_of_key(std::string_view key) {
  if (key.empty() || key.size() % 2 != 0 || key.size() > 2 * longest_id) return std::nullopt;
  std::string id;
  for (std::size_t at = 0; at < key.size(); at += 2) {
    const int high = digit_value(key[at]), low = digit_value(key[at + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    id += static_cast<char>(high * 16 + low);
  }
  return id;
}

}  // namespace kq::report
