// The two ways our host scores employees, chosen here and nowhere else: the month snapshot engine,
// or the module's own reads (the module's statements and host calls, one employee at a time).
// Both run the module's phases, so both give the module's answers and findings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/datetime.h"
#include "report/snapshot_engine.h"

namespace kq::report {

enum class EngineKind { snapshot, module };

// The engine of the tool's reports when none is asked for.
inline constexpr EngineKind default_engine = EngineKind::snapshot;

const char* engine_name(EngineKind kind) noexcept;
std::optional<EngineKind> engine_named(std::string_view name) noexcept;
// "snapshot" and "module".
std::vector<std::string> engine_names();

// Why the last statement of a module's run on the connection could not complete (GBK): a lock
// wait or the session's time limit ran out, or the connection was lost; nothing when it completed
// or the server refused it for what it said, which is an answer. A time limit counts only when
// the run took `run_milliseconds` of at least the session's `statement_limit_milliseconds`: in a
// shorter run the stopped statement was a rule's, stopped at the rules' own limit, which is a
// refused statement.
std::optional<std::string> unfinished_statement(MYSQL* connection, int64_t run_milliseconds,
                                                int64_t statement_limit_milliseconds);

// The caller's session around each of the module engine's runs: `make_fresh`, when given, makes
// it a clean one before the run (false when it cannot: that employee then fails), so that nothing
// a rule leaves in the session reaches the next employee; and the session's own statement limit.
struct ModuleSession {
  std::function<bool()> make_fresh;
  int64_t statement_limit_milliseconds = 0;
};

// How many employees the engine scores at once in `periods` periods, to the best of its reads: a
// chunk of the snapshot engine, one of the module's.
std::size_t employees_at_once(EngineKind kind, std::size_t periods = 1) noexcept;

// Scores employees (GBK ids) over one period with one engine, on a connection of the caller's
// own that is registered under `handle`.
class EmployeeScorer {
 public:
  EmployeeScorer(EngineKind kind, MYSQL* connection, int32_t handle, std::string operator_id, Datetime start,
                 Datetime end, ModuleSession session = {});
  // Over several periods (at most SnapshotEngine::most_periods), each scored as a host scores it.
  EmployeeScorer(EngineKind kind, MYSQL* connection, int32_t handle, std::string operator_id,
                 std::vector<ScoredPeriod> periods, ModuleSession session = {});

  // Scores the employees and hands each score, in order, to `scored`. `next`: the employees the
  // caller asks for next, which the snapshot engine may start to read. An employee scored while
  // the statements could not complete is not ok; one answered "" by a connection that has since
  // gone is not ok either, and marked `connection_lost`: the answer says nothing of the employee.
  void score(const std::vector<std::string>& employees,
             const std::function<void(std::size_t index, EmployeeScore&& score)>& scored,
             const std::vector<std::string>& next = {});
  // The same in each period that `wanted` chooses for the employee: employee by employee, each
  // one's periods in order.
  void score_periods(const std::vector<std::string>& employees, const PeriodChoice& wanted, const PeriodScored& scored,
                     const std::vector<std::string>& next = {});

 private:
  EngineKind kind_;
  MYSQL* connection_;
  int32_t handle_;
  std::string operator_id_;
  std::vector<ScoredPeriod> periods_;
  ModuleSession session_;
  std::unique_ptr<SnapshotEngine> snapshot_;  // started on first use
};

}  // namespace kq::report
