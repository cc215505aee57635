/*
 * Turns date text into module arguments, throwing std::invalid_argument when parse_datetime yields
 * no value.
 */
#include "tests/support/module.h"

#include <stdexcept>

#include "data/datetime.h"

namespace kq::test {

double datetime(const char* text) {
  const auto parsed = parse_datetime(text);
  if (!parsed) throw std::invalid_argument(std::string("not a datetime: ") + text);
  return *parsed;
}

}  // namespace kq::test
