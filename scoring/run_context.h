// The inputs and values of one scoring run, owned by the run and released when it ends.
#pragma once

#include <cstdint>
#include <string>

#include "data/datetime.h"
#include "scoring/run_observer.h"
#include "scoring/run_reads.h"

namespace kq {

struct RunInputs {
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

// One run: its inputs, its values, its reads and its observer.
class RunContext {
 public:
  RunContext(RunInputs inputs, RunReads& run_reads, RunObserver* observer)
      : in(std::move(inputs)), reads(run_reads), observer_(observer) {}

  const RunInputs in;
  RunValues values;
  RunReads& reads;

  // The date key of a day of the run.
  std::string date_key(Datetime value) const { return reads.date_key(value); }

  // True once a read of the run failed.
  bool failed() const { return reads.failure() != PhaseEnd::completed; }
  // How the first failed read ends the run.
  PhaseEnd failure() const { return reads.failure(); }
  // After a read of the run's own statement answered nothing: lost or merely refused.
  PhaseEnd refusal() const { return failed() ? failure() : PhaseEnd::refused; }

  template <typename Event>
  void tell(void (RunObserver::*handler)(const Event&), const Event& event) const {
    if (observer_ != nullptr) (observer_->*handler)(event);
  }

 private:
  RunObserver* observer_;
};

}  // namespace kq
