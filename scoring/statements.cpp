#include "scoring/statements.h"

#include "data/schema.h"
#include "data/text.h"

namespace kq::statements {

std::string holidays() { return join({"select * from ", schema::holidays}); }

std::string exemption(const std::string& employee_literal) {
  return join({"select * from ", schema::exempt, " where `", schema::exempt_employee, "`=", employee_literal});
}

std::string day_punches(const std::string& pattern_literal, const std::string& employee_literal) {
  return join({"select * from ", schema::punches, " where `", schema::punch_time, "` like ", pattern_literal, " and `",
               schema::punch_employee, "`=", employee_literal});
}

std::string assignment(const std::string& employee_literal) {
  return join({"select * from ", schema::assignments, " where `", schema::assignment_employee, "`=", employee_literal});
}

std::string shift(const std::string& shift_literal) {
  return join({"select * from ", schema::shifts, " where `", schema::shift_id, "`=", shift_literal});
}

std::string categories() {
  return join({"select * from ", schema::categories, " where `", schema::category_key, "`='",
               schema::punch_category_key, "'"});
}

std::string category_punches(const std::string& category_literal, const std::string& employee_literal,
                             const std::string& from_literal, const std::string& until_literal) {
  return join({"select * from ", schema::punches, " where `", schema::punch_category, "`=", category_literal, " and `",
               schema::punch_employee, "`=", employee_literal, " and `", schema::punch_time, "` between ",
               from_literal, " and ", until_literal});
}

std::string category_remark(const std::string& category_literal, const std::string& key_literal) {
  return join({"select * from ", schema::categories, " where `", schema::category_id, "`=", category_literal, " and `",
               schema::category_key, "`=", key_literal});
}

std::string full_score() { return join({"select * from ", schema::full_score}); }

std::string rules(const char* kind) {
  return join({"select * from ", schema::rules, " where `", schema::rule_kind, "`='", kind, "'"});
}

}  // namespace kq::statements
