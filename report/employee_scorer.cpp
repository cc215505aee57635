#include "report/employee_scorer.h"

#include "scoring/scoring_run.h"

namespace kq::report {

const char* engine_name(EngineKind kind) noexcept { return kind == EngineKind::snapshot ? "snapshot" : "module"; }

std::optional<EngineKind> engine_named(std::string_view name) noexcept {
  for (const EngineKind kind : {EngineKind::snapshot, EngineKind::module}) {
    if (name == engine_name(kind)) return kind;
  }
  return std::nullopt;
}

std::vector<std::string> engine_names() { return {engine_name(EngineKind::snapshot), engine_name(EngineKind::module)}; }

EmployeeScorer::EmployeeScorer(EngineKind kind, MYSQL* connection, int32_t handle, std::string operator_id,
                               Datetime start, Datetime end)
    : kind_(kind), connection_(connection), handle_(handle), operator_id_(std::move(operator_id)), start_(start),
      end_(end) {}

void EmployeeScorer::score(const std::vector<std::string>& employees,
                           const std::function<void(std::size_t, EmployeeScore&&)>& scored,
                           const std::vector<std::string>& next) {
  if (kind_ == EngineKind::snapshot) {
    if (!snapshot_) snapshot_ = std::make_unique<SnapshotEngine>(connection_, operator_id_, start_, end_);
    return snapshot_->score(employees, scored, next);
  }
  for (std::size_t i = 0; i < employees.size(); ++i) {
    EmployeeScore score;
    score.answer = score_attendance(handle_, employees[i], operator_id_, start_, end_, &score.findings);
    score.ok = true;
    scored(i, std::move(score));
  }
}

}  // namespace kq::report
