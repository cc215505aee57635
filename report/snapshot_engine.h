// The month snapshot engine: scores many employees of one period, or of several periods (a
// year's months) whose rows it reads once, inside one consistent, read-only snapshot, with the
// module's own phases on the snapshot's reads, so that every answer and every finding is the
// module's. Employees are read in chunks, so memory does not grow with their number.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/datetime.h"
#include "report/chunk_snapshot.h"
#include "report/company_snapshot.h"
#include "report/run_findings.h"

namespace kq::report {

struct EmployeeScore {
  bool ok = false;
  std::string answer;    // GBK: the module's answer
  std::string failure;   // GBK: why there is no answer
  bool connection_lost = false;  // not ok because the connection went: another connection may score it
  RunFindings findings;  // what the run found, phase by phase
};

// The first and last moment of a period, as a host hands them to the module.
struct ScoredPeriod {
  Datetime start = 0, end = 0;
};

// Tells whether the employee (by its number in the list) is scored in the period (by its number).
using PeriodChoice = std::function<bool(std::size_t employee, std::size_t period)>;
using PeriodScored = std::function<void(std::size_t employee, std::size_t period, EmployeeScore&& score)>;

class SnapshotEngine {
 public:
  static constexpr std::size_t chunk_size = 256;
  static constexpr std::size_t most_periods = 32;
  // Employees of a chunk scored in `periods` periods: about as many rows as one period's chunk.
  static constexpr std::size_t chunk_for(std::size_t periods) noexcept {
    return periods <= 1 ? chunk_size : (chunk_size + periods - 1) / periods;
  }

  // Starts the snapshot on `connection`, a GBK connection of the caller's own that stays open as
  // long as the engine; ids are GBK. A failure to start throws SnapshotFailure.
  SnapshotEngine(MYSQL* connection, std::string operator_id, Datetime period_start, Datetime period_end);
  // The same for several periods (one to most_periods), each scored as a host scores it alone.
  SnapshotEngine(MYSQL* connection, std::string operator_id, const std::vector<ScoredPeriod>& periods);
  // Ends the snapshot.
  ~SnapshotEngine();
  SnapshotEngine(const SnapshotEngine&) = delete;
  SnapshotEngine& operator=(const SnapshotEngine&) = delete;

  // Scores the employees chunk by chunk and hands each score, in order, to `scored`. `next`: the
  // employees the caller asks for next, whose costliest rows the server may start to read.
  void score(const std::vector<std::string>& employees,
             const std::function<void(std::size_t index, EmployeeScore&& score)>& scored,
             const std::vector<std::string>& next = {});
  // The same in each period that `wanted` chooses for the employee, the chunk's rows of every
  // period read at once; the scores come employee by employee, each one's periods in order.
  void score_periods(const std::vector<std::string>& employees, const PeriodChoice& wanted, const PeriodScored& scored,
                     const std::vector<std::string>& next = {});

  // From now on the runs read these rules (GBK kinds; a kind not named has none) in place of
  // kqgl_fsgz's, and this full score in place of kqgl_qqfs's when it is given: what the module
  // would answer with them in the tables, inside the same snapshot.
  void use_rules(const std::map<std::string, std::vector<RuleRow>>& rules, const std::optional<std::string>& full_score) {
    company_.use_rules(rules, full_score);
  }

 private:
  struct Attempt {
    EmployeeScore score;
    bool waiting = false;  // the run asked for a rule expression that is not known yet
  };
  Attempt attempt(const EmployeeMonth& month, const std::string& employee, std::size_t period, bool collect);
  void score_chunk(const std::vector<std::string>& employees, std::size_t first, const std::vector<std::string>& next,
                   const PeriodChoice& wanted, const PeriodScored& scored);

  SnapshotConnection connection_;
  std::string operator_id_;
  CompanySnapshot company_;
  std::vector<ScoredPeriod> periods_;
  std::vector<ChunkPeriod> chunk_periods_;  // the same periods as the runs and the chunk's reads need them
  std::size_t chunk_;                       // employees of a chunk
};

// How many chunks of `size` employees hold `employees`, and the chunk numbered `number` of them
// (from 0; the last may be shorter, one beyond them empty).
std::size_t chunk_count(std::size_t employees, std::size_t size = SnapshotEngine::chunk_size);
std::vector<std::string> chunk_of(const std::vector<std::string>& employees, std::size_t number,
                                  std::size_t size = SnapshotEngine::chunk_size);

}  // namespace kq::report
