// The texts of the module's statements, from their values already written as string literals.
// The module's reads send them; the month snapshot sends the same texts where it must read as
// the module reads.
#pragma once

#include <string>

namespace kq::statements {

std::string holidays();
std::string exemption(const std::string& employee_literal);
// The employee's punch records of a day: `pattern_literal` is the day's key followed by "%".
std::string day_punches(const std::string& pattern_literal, const std::string& employee_literal);
std::string assignment(const std::string& employee_literal);
std::string shift(const std::string& shift_literal);
std::string categories();
std::string category_punches(const std::string& category_literal, const std::string& employee_literal,
                             const std::string& from_literal, const std::string& until_literal);
std::string category_remark(const std::string& category_literal, const std::string& key_literal);
std::string full_score();
std::string rules(const char* kind);

}  // namespace kq::statements
