// Every employee of the database (or those asked for) scored over one period, in parallel
// worker processes that each open their own connection and run the scoring code with one of the
// engines; each worker hands the report one record per employee.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/kq035/connection.h"
#include "host/kq035/period.h"
#include "report/employee_scorer.h"
#include "report/month_sheet.h"

namespace kq::tool {

struct MonthRequest {
  ConnectionTarget target;
  std::string operator_id;             // GBK
  Period period;
  std::vector<std::string> employees;  // GBK; empty for every employee of the database
  int jobs = 1;
  bool show_progress = false;
  report::EngineKind engine = report::default_engine;
};

// Told of the month as it is computed: the number of employees first, then each employee's
// record (report/employee_record.h) in the report's order as soon as it and every one before it
// are done.
struct MonthListener {
  std::function<void(std::size_t total)> employees_listed;
  std::function<void(std::string_view record)> employee_done;
  // counts_only when employee_done writes every record and nothing reads the month back.
  report::KeptRecords kept = report::KeptRecords::every_record;
  // After each worker's answer has been taken: what it handed on may be written out now.
  std::function<void()> answer_taken;
};

// The employees with an assignment, a punch in the period or an exemption (or those asked
// for), ordered by id. An employee that could not be scored is in it as failed.
report::MonthSheet score_every_employee(const MonthRequest& request, const MonthListener& listener = {});

struct TaskResult;
// The records of `employees` (GBK ids, one record each) from a worker's result, one after the
// other: its own bytes, moved, when they are as many whole records, or otherwise its failure for
// each of them.
std::string records_of(const std::vector<std::string>& employees, TaskResult&& result);


}  // namespace kq::tool
