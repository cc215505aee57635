// The inputs and values of one scoring run, owned by the run and released when it ends.
#pragma once

#include <cstdint>
#include <string>

#include "data/datetime.h"
#include "data/host_services.h"
#include "scoring/run_observer.h"

namespace kq {

// The location code of the scoring run's reports.
inline constexpr char scoring_run_location[] = "001_035_2030_001";

// How a phase ended.
enum class PhaseEnd { completed, refused, connection_lost, exempt, unscheduled };

struct RunInputs {
  int32_t handle = 0;
  MYSQL* connection = nullptr;
  std::string employee;
  std::string operator_id;
  Datetime period_start = 0;
  Datetime period_end = 0;
};

struct RunValues {
  std::string holiday_dates;
  std::string period_end_text;
  int32_t missed = 0, late = 0, early = 0;
  std::string score;
};

// One run: its inputs, its values, its observer, and the host calls it makes, each of which is
// watched for a refused statement or a lost connection.
class RunContext {
 public:
  RunContext(RunInputs inputs, RunObserver* observer) : in(std::move(inputs)), observer_(observer) {}

  const RunInputs in;
  RunValues values;

  // 外部接口_记录是否存在 on the run's connection.
  int32_t count_records(const std::string& statement);
  // 外部接口_单项查询 on the run's connection.
  std::string single_value(const std::string& statement, const char* column);
  // The run's location report "001_035_2030_001" with its operator id.
  void report() const;
  // An escaped string literal for the run's connection.
  std::string literal(std::string_view text) const;
  // The statement that selects a shift of kqgl_bx by its id.
  std::string shift_statement(std::string_view shift_id) const;
  // The date key of a datetime, with its report.
  std::string date_key(Datetime value) const;

  // Reads the outcome of a host call made for the run: a refused statement or a lost connection
  // is kept, and the first one ends the run.
  void watch_host_call();
  // True once a host call of the run failed.
  bool failed() const noexcept { return failure_ != PhaseEnd::completed; }
  // How the first failed host call ends the run: refused or connection_lost.
  PhaseEnd failure() const noexcept { return failure_; }
  // After a statement of the run's own was refused: lost or merely refused.
  PhaseEnd refusal();

  template <typename Event>
  void tell(void (RunObserver::*handler)(const Event&), const Event& event) const {
    if (observer_ != nullptr) (observer_->*handler)(event);
  }

 private:
  RunObserver* observer_;
  PhaseEnd failure_ = PhaseEnd::completed;
};

}  // namespace kq
