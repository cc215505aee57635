// The period scored with both engines, employee by employee, to find where they part.
#pragma once

#include <string>
#include <vector>

#include "host/kq035/month_report.h"

namespace kq::tool {

// An employee whose two scores differ: the answers (UTF-8, visible) and what differs.
struct Difference {
  std::string employee;
  std::string module_answer, snapshot_answer;
  std::string what;  // "answer", "explanation", "answer and explanation", or why it was not compared
};

// Scores the employees of the request with both engines; those whose answer or findings differ,
// or whom the snapshot engine could not score.
std::vector<Difference> verify_every_employee(const MonthRequest& request);

}  // namespace kq::tool
