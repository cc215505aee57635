// One employee's reads from the month snapshot: the chunk's set statements and the company's
// answers where they answer exactly as the module's statements would, and the module's own
// statement, sent inside the snapshot, where they might not.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "report/chunk_snapshot.h"
#include "report/company_snapshot.h"
#include "scoring/run_reads.h"

namespace kq::report {

class SnapshotReads : public RunReads {
 public:
  // `collect` leaves every rule expression that the company does not know yet unanswered (the
  // run then ends as refused and waiting() is true), so that the chunk can evaluate them together.
  SnapshotReads(CompanySnapshot& company, const EmployeeMonth& month, const std::string& employee,
                const ChunkPeriod& period, bool collect);

  bool waiting() const noexcept { return waiting_; }

  std::string date_key(Datetime day) override;
  const std::vector<HolidayRow>* holidays() override;
  HolidayLookup* shared_holiday_lookup(std::string_view dates) override;
  bool exempt() override;
  int32_t day_punch_count(const std::string& date_key) override;
  std::string first_punch_shift(const std::string& date_key) override;
  int32_t assignment_count() override;
  std::string assigned_shift() override;
  std::string shift_workdays(const std::string& shift_id) override;
  const std::string& shift_content(const std::string& shift_id) override;
  const TextList* punch_categories() override;
  const std::vector<PunchRow>* category_punches(const std::string& category, const std::string& start_key,
                                                const std::string& end_key) override;
  std::string category_remark(const std::string& category) override;
  std::string full_score() override;
  const std::vector<RuleRow>* rules(const char* kind) override;
  std::optional<int32_t> expression_value(const std::string& expression, const char* alias) override;
  PhaseEnd failure() override { return failure_; }

 private:
  // The rows of the module's own statement, sent once for this employee.
  const Rows& module_rows(const std::string& statement);
  std::string day_statement(const std::string& date_key) const;
  // The walk asks for one day several times in a row: the last day found is kept.
  const DayPunches* planned_day(const std::string& date_key);
  // The company's answers for the shift and the category asked last: the walk asks for a day's
  // shift twice, the punch checks for each punch's shift and category.
  const std::optional<ShiftDefinition>& shift(const std::string& shift_id);
  // Keeps a refusal of a module's statement, so that the run ends as the module's run would.
  template <typename T>
  const std::optional<T>& kept(const std::optional<T>& answer);

  CompanySnapshot& company_;
  const EmployeeMonth& month_;
  const std::string& employee_;
  const ChunkPeriod& period_;
  bool collect_;
  bool waiting_ = false;
  bool session_cleared_ = false;  // of the user variables, before the run's first such expression
  PhaseEnd failure_ = PhaseEnd::completed;
  std::map<std::string, Rows> module_rows_;
  std::vector<PunchRow> punches_;  // of the last category read with the module's statement
  std::string shift_id_, remark_category_;
  const std::optional<ShiftDefinition>* shift_ = nullptr;  // of shift_id_
  const std::optional<std::string>* remark_ = nullptr;     // of remark_category_
  std::string planned_key_;
  const DayPunches* planned_ = nullptr;  // of planned_key_
};

}  // namespace kq::report
