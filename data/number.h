// Conversions between numbers and the host's texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kq {

// Decimal digits, "-" before a negative number, no leading zeros.
std::string integer_to_text(int32_t value);

// The shortest plain decimal that reads back as the same double: 98, 97.5, 0.1, -3 ("-0" is "0").
std::string number_to_text(double value);

// "真" or "假".
std::string boolean_to_text(bool value);

// An optional sign, digits and an optional fraction; a malformed text gives its leading numeric
// part (0 when there is none) and the empty text gives 0.
double text_to_number(std::string_view text) noexcept;

// The leading decimal integer of a text (sign and digits), saturated to 32 bits; 0 without digits.
int32_t leading_integer(std::string_view text) noexcept;

// The nearest whole number, a half going up (31.5 gives 32).
double nearest_whole(double value) noexcept;

// The number with its fraction dropped toward zero, saturated to 32 bits (NaN gives 0).
int32_t whole_part(double value) noexcept;

}  // namespace kq
