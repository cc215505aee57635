/*
 * Counts the records of the exemption statement for an employee and answers true when there are
 * any; the location report goes out first, and the employee text becomes a literal for the
 * handle's own connection.
 */
#include "scoring/exemption_check.h"

#include "data/host_services.h"
#include "data/query.h"
#include "scoring/statements.h"

namespace kq {
namespace {

constexpr char exemption_check_location[] = "001_035_2030_002";

}  // namespace

bool is_exempt(std::string_view employee, int32_t handle, const char* report_operator) {
  kq::report_location(exemption_check_location, report_operator);
  const std::string statement = statements::exemption(string_literal(kq::resolve_connection(handle), employee));
  return kq::count_records(handle, statement) != 0;
}

}  // namespace kq
