/*
 * Finds out which employees a month covers and scores them through a session that keeps its
 * connection between calls. The lists, whether asked for or read from the database, all pass
 * through in_report_order(), which fixes their order and drops duplicates. A WorkerSession opens
 * its connection and scorer at the first scoring call and drops both after a call with a failed
 * score, so the next call starts anew. Scores come back by position, which callers rely on to
 * match them to ids.
 */
#include "host/kq035/month_workers.h"

#include <mysql.h>

#include <algorithm>
#include <utility>

#include "data/datetime.h"
#include "data/query.h"
#include "data/text_encoding.h"
#include "host/kq035/tool_error.h"
#include "host/report_employees.h"
#include "report/translation.h"

namespace kq::tool {
namespace {

std::string employees_statement(const Connection& connection, const Period& period) {
  // The upper bound handed over is period.end + 1, not period.end; it has to agree with how the
  // statement compares it.
  return report_employees_statement(connection.quote(datetime_to_text(period.start)),
                                    connection.quote(datetime_to_text(period.end + 1)));
}

// The ids (GBK) of the statement's first column, but for empty ones.
std::vector<std::string> ids_of(const Connection& connection, const std::string& statement) {
  const std::optional<ResultSet> result = query(connection.get(), statement);
  // A failed query throws, so that it is not taken for a database without employees; a result
  // without rows gives an empty list.
  if (!result || !result->has_result()) {
    throw ToolError(report::tr_format("cannot list the employees: {reason}", fmt::arg("reason", mysql_error(connection.get()))));
  }
  std::vector<std::string> employees;
  for (const ResultRow& row : *result) {
    const std::optional<std::string_view> id = row.field(0);
    if (id && !id->empty()) employees.emplace_back(*id);
  }
  return employees;
}

bool holds_nul(const std::string& employee) { return employee.find('\0') != std::string::npos; }

std::vector<std::string> without_nul(std::vector<std::string> employees) {
  employees.erase(std::remove_if(employees.begin(), employees.end(), holds_nul), employees.end());
  return employees;
}

}  // namespace

std::vector<std::string> in_report_order(std::vector<std::string> employees) {
  // Each id converted once, not at every comparison.
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(employees.size());
  for (std::string& employee : employees) {
    // The key must be made before the id is moved from on the next line.
    std::string key = to_utf8(employee);
    keyed.emplace_back(std::move(key), std::move(employee));
  }
  std::sort(keyed.begin(), keyed.end());
  // Whole pairs are compared: equal ids lie side by side after the sort and become one, while
  // different GBK ids with the same UTF-8 form both stay.
  keyed.erase(std::unique(keyed.begin(), keyed.end()), keyed.end());
  employees.clear();
  for (auto& [key, employee] : keyed) employees.push_back(std::move(employee));
  return employees;
}

std::vector<std::string> listed_employees(const ConnectionTarget& target, const Period& period) {
  const Connection connection(target);
  return in_report_order(ids_of(connection, employees_statement(connection, period)));
}

std::vector<std::string> standing_employees(const ConnectionTarget& target) {
  // The temporary connection lives until the ids have been copied out of the result.
  return in_report_order(ids_of(Connection(target), standing_employees_statement()));
}

std::vector<std::string> requested_employees(const MonthRequest& request) {
  // Ids asked for are not looked up in the database here, only sorted and freed of duplicates.
  return request.employees.empty() ? listed_employees(request.target, request.period) : in_report_order(request.employees);
}

std::vector<report::EmployeeScore> WorkerSession::score(const std::vector<std::string>& employees,
                                                        const std::vector<std::string>& next) {
  // Choosing just the first period gives as many scores as employees, in their order.
  return score_periods(employees, [](std::size_t, std::size_t period) { return period == 0; }, next);
}

std::vector<report::EmployeeScore> WorkerSession::score_periods(const std::vector<std::string>& employees,
                                                                const report::PeriodChoice& wanted,
                                                                const std::vector<std::string>& next) {
  // Each wanted run's place among the scores, by employee and period.
  constexpr std::size_t unwanted = static_cast<std::size_t>(-1);
  // Example: if the first of two employees is wanted in periods 0 and 2 and the second in period
  // 1, the places are {0, unwanted, 1} and {unwanted, 2, unwanted}, and there are three scores.
  std::vector<std::vector<std::size_t>> place(employees.size(), std::vector<std::size_t>(periods_.size(), unwanted));
  std::size_t runs = 0;
  for (std::size_t i = 0; i < employees.size(); ++i) {
    for (std::size_t p = 0; p < periods_.size(); ++p) {
      if (wanted(i, p)) place[i][p] = runs++;
    }
  }
  std::vector<report::EmployeeScore> scores(runs);
  std::vector<std::string> scored_ids;
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < employees.size(); ++i) {
    if (!holds_nul(employees[i])) {
      scored_ids.push_back(employees[i]);
      // Maps the scorer's index back to the caller's: of three ids with a NUL in the second,
      // positions is {0, 2}, and the scorer's employee 1 is employees[2].
      positions.push_back(i);
      continue;
    }
    for (const std::size_t run : place[i]) {
      if (run != unwanted) scores[run].failure = nul_in_id;
    }
  }
  if (!scorer_) open();
  bool failed = false;
  scorer_->score_periods(
      scored_ids, [&](std::size_t i, std::size_t period) { return place[positions[i]][period] != unwanted; },
      [&](std::size_t i, std::size_t period, report::EmployeeScore&& score) {
        // Only noted here; the scorer goes on with the rest of the call, and the scores that
        // succeed are kept.
        failed = failed || !score.ok;
        scores[place[positions[i]][period]] = std::move(score);
      },
      without_nul(next));
  if (failed) {
    // The scorer goes first, as it was built on the connection's handles. Failed scores are
    // returned as they are, not tried again.
    scorer_.reset();
    connection_.reset();
  }
  return scores;
}

void WorkerSession::open() {
  connection_ = std::make_unique<Connection>(request_.target);
  std::vector<report::ScoredPeriod> periods;
  // Same order as periods_: the period index that the scorer reports is used directly in `place`.
  for (const Period& period : periods_) periods.push_back({period.start, period.end});
  // Each of the module engine's runs starts on a clean session.
  scorer_ = std::make_unique<report::EmployeeScorer>(kind_, connection_->get(), connection_->handle(),
                                                     request_.operator_id, std::move(periods),
                                                     connection_->module_session());
}

}  // namespace kq::tool
