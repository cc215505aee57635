#include "data/date_key.h"

#include "data/host_services.h"
#include "data/number.h"
#include "data/text.h"

namespace kq {
namespace {

constexpr char date_key_location[] = "001_035_2030_003";

}  // namespace

std::string format_date_key(Datetime value) {
  const CivilTime fields = to_civil(value);
  return join({integer_to_text(fields.year), fields.month >= 10 ? "-" : "-0", integer_to_text(fields.month),
               fields.day >= 10 ? "-" : "-0", integer_to_text(fields.day)});
}

std::string date_key(Datetime value, const char* operator_id) {
  kq::report_location(date_key_location, operator_id);
  return format_date_key(value);
}

}  // namespace kq
