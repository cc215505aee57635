/*
 * Answers one employee's scoring reads, from rows already fetched for the chunk or from the
 * company's answers where they cover the question, and otherwise from the module's own statement
 * through module_rows(). Where a statement was refused, kept() notes it in failure_ and the caller
 * just gets an empty value or null. The values of a run therefore count only once failure() has
 * been looked at, and waiting() as well when the run collects expressions.
 */
#include "report/snapshot_reads.h"

#include "data/schema.h"
#include "data/text.h"
#include "scoring/statements.h"

namespace kq::report {

// Company, month, employee and period are held by reference, the employee's id string too, so all
// four must outlive this object.
SnapshotReads::SnapshotReads(CompanySnapshot& company, const EmployeeMonth& month, const std::string& employee,
                             const ChunkPeriod& period, bool collect)
    : company_(company), month_(month), employee_(employee), period_(period),
      collect_(collect) {}

namespace {

// The company's answer where it has one; null where the server refused the statement.
template <typename T>
const T* pointer_to(const std::optional<T>& answer) {
  return answer ? &*answer : nullptr;
}

}  // namespace

template <typename T>
const std::optional<T>& SnapshotReads::kept(const std::optional<T>& answer) {
  // Only a run still marked completed changes here; later refusals leave the mark as it is. The
  // argument itself is handed back, so a temporary passed in must be used within the same full
  // expression.
  if (!answer && failure_ == PhaseEnd::completed) failure_ = PhaseEnd::refused;
  return answer;
}

std::string SnapshotReads::date_key(Datetime day) { return company_.date_key(day); }

const std::vector<HolidayRow>* SnapshotReads::holidays() { return pointer_to(kept(company_.holidays())); }

HolidayLookup* SnapshotReads::shared_holiday_lookup(std::string_view dates) { return &company_.holiday_lookup(dates); }

bool SnapshotReads::exempt() {
  if (!month_.read) return !module_rows(statements::exemption(company_.literal(employee_))).rows.empty();
  return month_.exempt_count != 0;
}

const Rows& SnapshotReads::module_rows(const std::string& statement) {
  // Keyed by the statement's text, so day_punch_count() and first_punch_shift() share one
  // statement per day. A refusal is stored as empty rows and not sent again. Map nodes do not
  // move, so references returned earlier stay valid as entries are added.
  auto found = module_rows_.find(statement);
  if (found == module_rows_.end()) {
    // A refused statement reads as no row, and the run ends as refused, as the module's does.
    found = module_rows_.emplace(statement, kept(company_.connection().try_lookup(statement)).value_or(Rows{})).first;
  }
  return found->second;
}

std::string SnapshotReads::day_statement(const std::string& date_key) const {
  return statements::day_punches(company_.literal(join({date_key, "%"})), company_.literal(employee_));
}

const DayPunches* SnapshotReads::planned_day(const std::string& date_key) {
  if (!month_.days) return nullptr;
  // A day outside the period is remembered too, as null, which sends the callers to the module's
  // statement. The empty key matches the initial state and gives null at once.
  if (date_key != planned_key_) {
    const std::optional<std::size_t> number = period_.day_number(date_key);
    planned_ = number ? &(*month_.days)[*number] : nullptr;
    planned_key_ = date_key;
  }
  return planned_;
}

int32_t SnapshotReads::day_punch_count(const std::string& date_key) {
  if (const DayPunches* day = planned_day(date_key)) return day->count;
  return static_cast<int32_t>(module_rows(day_statement(date_key)).rows.size());
}

std::string SnapshotReads::first_punch_shift(const std::string& date_key) {
  const DayPunches* day = planned_day(date_key);
  // A planned day without punches answers "" with no statement sent. One that has punches but no
  // shift on hand falls through to the module's statement.
  if (day != nullptr && day->count == 0) return {};
  if (day != nullptr && day->shift) return *day->shift;
  return first_value(module_rows(day_statement(date_key)), schema::punch_shift);
}

int32_t SnapshotReads::assignment_count() {
  if (!month_.read) return static_cast<int32_t>(module_rows(statements::assignment(company_.literal(employee_))).rows.size());
  return month_.assignment_count;
}

std::string SnapshotReads::assigned_shift() {
  if (month_.assignment_count == 0) return {};
  if (month_.assigned_shift) return *month_.assigned_shift;
  return first_value(module_rows(statements::assignment(company_.literal(employee_))), schema::assignment_shift);
}

const std::optional<ShiftDefinition>& SnapshotReads::shift(const std::string& shift_id) {
  // The null test matters for the first call: shift_id_ starts empty, so an empty id would
  // otherwise count as already found.
  if (shift_ == nullptr || shift_id != shift_id_) {
    shift_ = &company_.shift(shift_id);
    shift_id_ = shift_id;
  }
  return kept(*shift_);
}

std::string SnapshotReads::shift_workdays(const std::string& shift_id) {
  const std::optional<ShiftDefinition>& definition = shift(shift_id);
  return definition ? definition->workdays : std::string();
}

const std::string& SnapshotReads::shift_content(const std::string& shift_id) {
  // A reference is returned, so the empty answer needs a string that outlives the call.
  static const std::string none;
  const std::optional<ShiftDefinition>& definition = shift(shift_id);
  return definition ? definition->content : none;
}

const TextList* SnapshotReads::punch_categories() { return pointer_to(kept(company_.categories())); }

const std::vector<PunchRow>* SnapshotReads::category_punches(const std::string& category,
                                                             const std::string& start_key,
                                                             const std::string& end_key) {
  const auto found = month_.category_punches.find(category);
  // The prefetched rows cover exactly the chunk's period; any other start or end key needs a
  // statement of its own.
  if (found != month_.category_punches.end() && start_key == period_.start_key && end_key == period_.end_key) {
    return &found->second;
  }
  // The end key is a day, so the time is added to take in its punches: 2007-01-31 becomes
  // "2007-01-31 23:59:59". punches_ is overwritten here, so a pointer returned from it holds only
  // until the next read that comes this way.
  punches_ = punch_rows(module_rows(statements::category_punches(company_.literal(category), company_.literal(employee_),
                                                                 company_.literal(start_key),
                                                                 company_.literal(join({end_key, " 23:59:59"})))));
  return &punches_;
}

std::string SnapshotReads::category_remark(const std::string& category) {
  if (remark_ == nullptr || category != remark_category_) {
    remark_ = &company_.remark(category);
    remark_category_ = category;
  }
  return kept(*remark_).value_or("");
}

std::string SnapshotReads::full_score() { return kept(company_.full_score()).value_or(""); }

const std::vector<RuleRow>* SnapshotReads::rules(const char* kind) { return pointer_to(kept(company_.rules(kind))); }

std::optional<int32_t> SnapshotReads::expression_value(const std::string& expression, const char* alias) {
  // Known answers come first in both modes, so a run repeated after the chunk's evaluation finds
  // them here. A known refusal is an empty optional and still marks the run.
  if (const std::optional<int32_t>* known = company_.known_value(expression, alias)) return kept(*known);
  const Expression asked{expression, alias};
  if (collect_ && !company_.knows(asked)) {
    waiting_ = true;
    failure_ = PhaseEnd::refused;
    return std::nullopt;
  }
  if (evaluable_together(expression)) return kept(company_.expression_value(asked));
  // An expression that may read or set the session's state answers as it would in the module's
  // run on a clean session: evaluated in this run's order, after the user variables that earlier
  // runs left are cleared.
  if (!session_cleared_) {
    // Once per run only: clearing before each expression would also wipe the variables that this
    // run's earlier expressions set.
    company_.clear_user_variables();
    session_cleared_ = true;
  }
  return kept(company_.value_now(asked));
}

}  // namespace kq::report
