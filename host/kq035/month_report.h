// Every employee of the database scored over one period, in parallel worker processes that
// each open their own connection and load their own copy of the module.
#pragma once

#include <string>
#include <vector>

#include "host/kq035/connection.h"
#include "host/kq035/period.h"

namespace kq::tool {

struct MonthRow {
  std::string employee;  // UTF-8
  std::string answer;    // the module's answer in UTF-8, or what went wrong
  std::string status;    // score, exempt, unscheduled, empty, or failed
};

struct MonthRequest {
  ConnectionTarget target;
  std::string module_path, operator_id;  // operator id in GBK
  Period period;
  int jobs = 1;
  bool show_progress = false;
};

// The employees with an assignment, a punch in the period or an exemption, ordered by id.
std::vector<MonthRow> score_every_employee(const MonthRequest& request);

}  // namespace kq::tool
