// The reads of one scoring run, by name. The phases ask for what they need and decide
// everything else themselves, so the same phases score through any way of reading: the
// module's (module_reads.h: its statements and host calls, in its order) or the month
// snapshot of the tool's report.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/datetime.h"
#include "data/text.h"

namespace kq {

// How a phase ended.
enum class PhaseEnd { completed, refused, connection_lost, exempt, unscheduled };

class HolidayLookup;

struct HolidayRow {
  std::string start_text, end_text;
};

// A punch's texts, in the rows that the reads keep for as long as the list of punches is valid.
struct PunchRow {
  std::string_view shift_id, category, time;
};

struct RuleRow {
  std::string condition, sign, amount;
};

// Reads for one employee's run; texts are GBK. A read that fails gives its empty answer (0, "",
// nothing) and is kept: failure() then tells how the run ends.
class RunReads {
 public:
  virtual ~RunReads() = default;

  // The date key of a day of the run.
  virtual std::string date_key(Datetime day) = 0;

  // Every holiday period in server order, valid until the next read of the holidays; null when
  // refused.
  virtual const std::vector<HolidayRow>* holidays() = 0;
  // A lookup of the holiday date list that other runs with the same list have indexed already;
  // null where the run indexes its own.
  virtual HolidayLookup* shared_holiday_lookup(std::string_view) { return nullptr; }
  // Whether kqgl_mqry lists the employee.
  virtual bool exempt() = 0;

  // The employee's punch records of a day: their number, and the shift of the first.
  virtual int32_t day_punch_count(const std::string& date_key) = 0;
  virtual std::string first_punch_shift(const std::string& date_key) = 0;
  // The employee's standing assignments: their number, and the shift of the first.
  virtual int32_t assignment_count() = 0;
  virtual std::string assigned_shift() = 0;
  // A shift's working weekdays and content; "" when kqgl_bx has no such shift. The content stays
  // valid until the next read of a shift's content.
  virtual std::string shift_workdays(const std::string& shift_id) = 0;
  virtual const std::string& shift_content(const std::string& shift_id) = 0;

  // The punch categories in server order, valid until the next read of the categories; null when
  // refused.
  virtual const TextList* punch_categories() = 0;
  // The employee's punches of a category from the first second of the start day to the last of
  // the end day, in server order, valid until the next read of a category's punches; null when
  // refused.
  virtual const std::vector<PunchRow>* category_punches(const std::string& category, const std::string& start_key,
                                                        const std::string& end_key) = 0;
  // The remark of a punch category ("上班", "下班", …).
  virtual std::string category_remark(const std::string& category) = 0;

  // The full-attendance score text.
  virtual std::string full_score() = 0;
  // The rules of a kind in server order, valid until the next read of rules; null when refused.
  virtual const std::vector<RuleRow>* rules(const char* kind) = 0;
  // The server's value of a rule expression (its count put in), read as an integer from the
  // column `alias`; nothing when refused.
  virtual std::optional<int32_t> expression_value(const std::string& expression, const char* alias) = 0;

  // completed while every read succeeded; else how the first failure ends the run: refused or
  // connection_lost.
  virtual PhaseEnd failure() = 0;
};

}  // namespace kq
