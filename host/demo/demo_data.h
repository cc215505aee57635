// A deterministic demo attendance database: the eight tables, re-created and filled with a
// realistic company's shifts, holidays, rules and punches, as GBK statements for any connection.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kq::demo {

struct DemoOptions {
  int employees = 48;
  int months = 3;
  std::uint32_t seed = 2007;
  int first_year = 2007;
  int first_month = 1;
};

// Drops and re-creates the tables, then fills them from the first month on; every statement
// (GBK) goes to `execute`, inserts batched into multi-row statements under 512 KB each.
void write_demo_database(const DemoOptions& options,
                         const std::function<void(std::string_view gbk_statement)>& execute);

// The id of the employee numbered `index` (from 1): "E0001".
std::string employee_id(int index);

}  // namespace kq::demo
