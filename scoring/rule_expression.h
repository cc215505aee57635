#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kq {

// The rule expression with the count put in for each capital N that stands as a word of its own:
// not next to an ASCII letter, digit or "_", and not inside a quoted literal ('…', "…" or `…`).
// The expression is scanned by GBK characters, so a trail byte is never taken for an N or a quote.
std::string put_count_in(std::string_view expression, int32_t count);

}  // namespace kq
