// Text to datetime, text to number, split and replace on arbitrary bytes: no crash, no read out
// of bounds, and every datetime read back from its own text form.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "data/datetime.h"
#include "data/number.h"
#include "data/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto parsed = kq::parse_datetime(text)) {
    const auto again = kq::parse_datetime(kq::datetime_to_text(*parsed));
    if (!again || kq::interval_minutes(*again, *parsed) != 0) std::abort();
  }
  kq::text_to_number(text);
  kq::leading_integer(text);
  kq::split_text(text, ":");
  kq::replace_all(text, "N", "-12");
  kq::find_text(text, ",");
  return 0;
}
