// The module's own reads: each one is the module's statement or host call, with the location
// reports that follow it, in the order in which the phases ask.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/client_api.h"
#include "data/query.h"
#include "scoring/run_reads.h"

namespace kq {

// The location code of the scoring run's reports.
inline constexpr char scoring_run_location[] = "001_035_2030_001";

class ModuleReads : public RunReads {
 public:
  // Reads for `employee` on the host's connection named by `handle`; the reports name `operator_id`.
  ModuleReads(int32_t handle, std::string employee, std::string operator_id);

  std::string date_key(Datetime day) override;
  const std::vector<HolidayRow>* holidays() override;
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
  PhaseEnd failure() override;

 private:
  // 外部接口_记录是否存在 and 外部接口_单项查询 on the run's connection, each followed by the
  // run's location report.
  int32_t count_records(const std::string& statement);
  std::string single_value(const std::string& statement, const char* column);
  void report() const;
  std::string literal(std::string_view text) const;
  // Keeps how the first failed call of the run failed: the connection lost, or refused.
  void watch_connection();
  // After a statement of the run's own was refused: keeps the failure, answers nothing.
  template <typename Answer>
  std::optional<Answer> refused();

  int32_t handle_;
  MYSQL* connection_;
  std::string employee_, operator_id_;
  PhaseEnd failure_ = PhaseEnd::completed;
  std::string shift_content_;          // the last shift content read
  std::optional<ResultSet> punch_rows_;  // the last category's punches read, and their texts
  std::vector<PunchRow> punches_;
  std::vector<HolidayRow> holidays_;   // the last holidays read
  TextList categories_;                // the last categories read
  std::vector<RuleRow> rules_;         // the last rules read
};

}  // namespace kq
