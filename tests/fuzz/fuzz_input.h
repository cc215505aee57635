// A fuzzer's input read field by field: single bytes, raw 32-bit and 64-bit values and
// NUL-terminated texts. A field past the end of the input reads as zero bytes or the empty text.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kq::fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}

  std::uint8_t byte() noexcept { return raw<std::uint8_t>(); }
  int32_t integer() noexcept { return raw<int32_t>(); }
  // The next eight bytes as they are: any double, NaN, infinities and subnormals included.
  double datetime() noexcept { return raw<double>(); }

  // The bytes up to the next NUL (dropped) or the end of the input.
  std::string text() {
    const std::size_t end = std::min(rest_.find('\0'), rest_.size());
    std::string taken(rest_.substr(0, end));
    rest_.remove_prefix(std::min(end + 1, rest_.size()));
    return taken;
  }

  // What no field has read yet.
  std::string_view rest() const noexcept { return rest_; }

 private:
  template <typename Value>
  Value raw() noexcept {
    unsigned char bytes[sizeof(Value)] = {};
    const std::size_t available = std::min(sizeof(Value), rest_.size());
    std::memcpy(bytes, rest_.data(), available);
    rest_.remove_prefix(available);
    Value value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
  }

  std::string_view rest_;
};

}  // namespace kq::fuzz
