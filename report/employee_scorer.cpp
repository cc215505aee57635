/*
 * Scores employees either through the snapshot engine or by running the module once for each
 * wanted employee and period, and hands the results to the same callback. score() is the
 * one-period case of score_periods(), which picks the engine by kind_. On the module's side,
 * module_score makes the session fresh when asked, runs, then uses the connection's last error and
 * a ping to tell a real empty answer from one that was cut off. The snapshot engine is built at
 * its first use and kept for later calls.
 */
#include "report/employee_scorer.h"

#include <mysql.h>

#include "data/steady_clock.h"
#include "scoring/scoring_run.h"

namespace kq::report {
namespace {

// Lock waits (1205, deadlock 1213) and the client's own errors (2000-2999: the connection lost or
// gone, a read timed out).
bool could_not_complete(unsigned int error) { return error == 1205 || error == 1213 || (error >= 2000 && error < 3000); }

// Time limits: 1969 MariaDB, 3024 MySQL.
bool is_time_limit(unsigned int error) { return error == 1969 || error == 3024; }

// The employee by the module's own statements and host calls, on a fresh session when the caller
// makes one.
EmployeeScore module_score(MYSQL* connection, int32_t handle, const std::string& employee,
                           const std::string& operator_id, Datetime start, Datetime end,
                           const ModuleSession& session) {
  EmployeeScore score;
  if (session.make_fresh && !session.make_fresh()) {
    score.connection_lost = mysql_ping(connection) != 0;
    score.failure = "the session could not be reset: " + std::string(mysql_error(connection));
    return score;
  }
  // Started after the reset, so the time that takes does not count towards the statement limit.
  const int64_t started = steady_milliseconds();
  score.answer = score_attendance(handle, employee, operator_id, start, end, &score.findings);
  score.ok = true;
  // Asked before the ping below, which is itself a command on the connection and would replace the
  // error the run left.
  const std::optional<std::string> unfinished =
      unfinished_statement(connection, steady_milliseconds() - started, session.statement_limit_milliseconds);
  // Only an empty answer is questioned; one with text stands even if the last statement failed.
  // The lost connection is tested first because it must also set connection_lost, which the next
  // branch does not.
  if (score.answer.empty() && mysql_ping(connection) != 0) {
    score.ok = false;
    score.connection_lost = true;
    score.failure = "the worker's connection was lost: " + std::string(mysql_error(connection));
  } else if (score.answer.empty() && unfinished) {
    score.ok = false;
    score.failure = "the server did not complete a statement: " + *unfinished;
  }
  return score;
}

}  // namespace

std::optional<std::string> unfinished_statement(MYSQL* connection, int64_t run_milliseconds,
                                                int64_t statement_limit_milliseconds) {
  const unsigned int error = mysql_errno(connection);
  // With a limit of 30000, error 1969 after 30500 ms counts as the session's own limit, and after
  // 4000 ms it does not. With the default limit of 0, a time limit error counts after a run of any
  // length.
  const bool session_stopped = is_time_limit(error) && run_milliseconds >= statement_limit_milliseconds;
  if (!could_not_complete(error) && !session_stopped) return std::nullopt;
  // Copied into a string, because the client's message changes with the next call on the
  // connection.
  return std::string(mysql_error(connection));
}

const char* engine_name(EngineKind kind) noexcept { return kind == EngineKind::snapshot ? "snapshot" : "module"; }

std::optional<EngineKind> engine_named(std::string_view name) noexcept {
  // A new kind has to be added to this list as well, or its name is not found.
  for (const EngineKind kind : {EngineKind::snapshot, EngineKind::module}) {
    if (name == engine_name(kind)) return kind;
  }
  return std::nullopt;
}

std::vector<std::string> engine_names() { return {engine_name(EngineKind::snapshot), engine_name(EngineKind::module)}; }

std::size_t employees_at_once(EngineKind kind, std::size_t periods) noexcept {
  return kind == EngineKind::snapshot ? SnapshotEngine::chunk_for(periods) : 1;
}

EmployeeScorer::EmployeeScorer(EngineKind kind, MYSQL* connection, int32_t handle, std::string operator_id,
                               Datetime start, Datetime end, ModuleSession session)
    : EmployeeScorer(kind, connection, handle, std::move(operator_id), std::vector<ScoredPeriod>{{start, end}},
                     std::move(session)) {}

EmployeeScorer::EmployeeScorer(EngineKind kind, MYSQL* connection, int32_t handle, std::string operator_id,
                               std::vector<ScoredPeriod> periods, ModuleSession session)
    : kind_(kind),
      connection_(connection),
      handle_(handle),
      operator_id_(std::move(operator_id)),
      periods_(std::move(periods)),
      session_(std::move(session)) {}

void EmployeeScorer::score(const std::vector<std::string>& employees,
                           const std::function<void(std::size_t, EmployeeScore&&)>& scored,
                           const std::vector<std::string>& next) {
  // Chooses period 0 alone, so a scorer made over three periods still calls back once for each
  // employee here.
  score_periods(employees, [](std::size_t, std::size_t period) { return period == 0; },
                [&scored](std::size_t employee, std::size_t, EmployeeScore&& score) { scored(employee, std::move(score)); },
                next);
}

void EmployeeScorer::score_periods(const std::vector<std::string>& employees, const PeriodChoice& wanted,
                                   const PeriodScored& scored, const std::vector<std::string>& next) {
  if (kind_ == EngineKind::snapshot) {
    if (!snapshot_) snapshot_ = std::make_unique<SnapshotEngine>(connection_, operator_id_, periods_);
    return snapshot_->score_periods(employees, wanted, scored, next);
  }
  for (std::size_t i = 0; i < employees.size(); ++i) {
    // The periods run inside the employee: two employees and two periods, with the first one's
    // second period unwanted, give (0,0), (1,0), (1,1). Each of these runs gets its own session
    // reset.
    for (std::size_t p = 0; p < periods_.size(); ++p) {
      if (!wanted(i, p)) continue;
      scored(i, p, module_score(connection_, handle_, employees[i], operator_id_, periods_[p].start, periods_[p].end, session_));
    }
  }
}

}  // namespace kq::report
