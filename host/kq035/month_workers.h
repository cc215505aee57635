// What the month report and its verification share: the employees asked for, in the report's
// order, and a worker's session of one engine.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/kq035/connection.h"
#include "host/kq035/month_report.h"
#include "report/employee_scorer.h"

namespace kq::tool {

// An id holding a NUL byte would reach the module cut short, as another employee's id.
inline constexpr const char* nul_in_id = "the id holds a NUL byte: not scored";

// The employees of the request (GBK), or every employee of the database over its period, ordered
// as their UTF-8 forms sort, each once.
std::vector<std::string> requested_employees(const MonthRequest& request);
// GBK ids ordered as their UTF-8 forms sort, each once.
std::vector<std::string> in_report_order(std::vector<std::string> employees);
// Every employee of the database over the period, as requested_employees lists them.
std::vector<std::string> listed_employees(const ConnectionTarget& target, const Period& period);
// The employees of the standing assignments and the exemptions, in the report's order: all but
// those with only punches of the period are among them, read far faster than the whole list.
std::vector<std::string> standing_employees(const ConnectionTarget& target);

// A worker's own connection and engine, opened again after a chunk in which one of them failed.
class WorkerSession {
 public:
  WorkerSession(const MonthRequest& request, report::EngineKind kind)
      : WorkerSession(request, kind, {request.period}) {}
  // Scoring each employee in several periods, such as the months of a year.
  WorkerSession(const MonthRequest& request, report::EngineKind kind, std::vector<Period> periods)
      : request_(request), kind_(kind), periods_(std::move(periods)) {}

  // The scores of the employees (in the first period); an id holding a NUL byte is not scored.
  // `next`: the employees this worker will be asked for next, when it knows them.
  std::vector<report::EmployeeScore> score(const std::vector<std::string>& employees,
                                           const std::vector<std::string>& next = {});
  // The scores of each employee in the periods that `wanted` chooses: employee by employee, each
  // one's periods in order.
  std::vector<report::EmployeeScore> score_periods(const std::vector<std::string>& employees,
                                                   const report::PeriodChoice& wanted,
                                                   const std::vector<std::string>& next = {});

 private:
  void open();

  const MonthRequest& request_;
  report::EngineKind kind_;
  std::vector<Period> periods_;
  std::unique_ptr<Connection> connection_;
  std::unique_ptr<report::EmployeeScorer> scorer_;
};

}  // namespace kq::tool
