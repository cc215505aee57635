#include "scoring/scoring_run.h"

#include "data/host_services.h"
#include "scoring/daily_walk.h"
#include "scoring/holiday_calendar.h"
#include "scoring/late_early_counts.h"
#include "scoring/module_reads.h"
#include "scoring/score_rules.h"

namespace kq {
namespace {

std::string answer_for(PhaseEnd end) {
  switch (end) {
    case PhaseEnd::exempt: return "免签人员";
    case PhaseEnd::unscheduled: return "未排班";
    case PhaseEnd::completed:
    case PhaseEnd::refused:
    case PhaseEnd::connection_lost: break;
  }
  return "";
}

PhaseEnd check_exemption(RunContext& run) {
  const bool exempt = run.reads.exempt();
  if (run.failed()) return run.failure();
  return exempt ? PhaseEnd::exempt : PhaseEnd::completed;
}

PhaseEnd run_phases(RunContext& run) {
  if (const PhaseEnd end = read_holiday_calendar(run); end != PhaseEnd::completed) return end;
  if (const PhaseEnd end = check_exemption(run); end != PhaseEnd::completed) return end;
  run.values.period_end_text = datetime_to_text(run.in.period_end);
  if (const PhaseEnd end = walk_daily_schedule(run); end != PhaseEnd::completed) return end;
  if (const PhaseEnd end = count_late_and_early(run); end != PhaseEnd::completed) return end;
  return apply_score_rules(run);
}

}  // namespace

std::string score_attendance(int32_t handle, const std::string& employee, const std::string& operator_id,
                             Datetime period_start, Datetime period_end, RunObserver* observer) {
  kq::report_location(scoring_run_location, operator_id.c_str());
  // Without the host's lookups no count or value can be read: a missing library is no data
  // about the employee.
  if (!lookups_found()) return "";
  ModuleReads reads(handle, employee, operator_id);
  return score_with(reads, {employee, operator_id, period_start, period_end}, observer);
}

std::string score_with(RunReads& reads, const RunInputs& inputs, RunObserver* observer) {
  RunContext run(inputs, reads, observer);
  const PhaseEnd end = run_phases(run);
  return end == PhaseEnd::completed ? run.values.score : answer_for(end);
}

}  // namespace kq
