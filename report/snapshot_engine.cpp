#include "report/snapshot_engine.h"

#include <set>
#include <stdexcept>

#include "data/date_key.h"
#include "report/chunk_snapshot.h"
#include "report/snapshot_reads.h"
#include "report/snapshot_statements.h"
#include "scoring/rule_expression.h"
#include "scoring/scoring_run.h"

namespace kq::report {
namespace {

// The days that the daily walk visits and the keys of the late and early counts, worked out as
// the phases work them out.
ChunkPeriod chunk_period(Datetime start, Datetime end) {
  const Datetime walked_end = text_to_datetime(datetime_to_text(end));
  ChunkPeriod period;
  const int32_t days = calendar_dates_between(start, walked_end);
  Datetime current = start;
  for (int32_t k = 1; k <= days; ++k, current = add_days(current, 1)) {
    period.day_numbers.emplace(format_date_key(current), period.date_keys.size());
    period.date_keys.push_back(format_date_key(current));
  }
  period.first_day = consecutive_plain_days(period.date_keys);
  period.start_key = format_date_key(start);
  period.end_key = format_date_key(walked_end);
  return period;
}

// Every condition and amount that the rule blocks could evaluate with the run's counts.
void add_rule_expressions(CompanySnapshot& company, const RunFindings& findings, std::set<Expression>& expressions) {
  const std::pair<const char*, int32_t> blocks[] = {
      {"迟到", findings.late()}, {"早退", findings.early()}, {"未打卡", findings.missed()}};
  for (const auto& [kind, count] : blocks) {
    const auto& rules = company.rules(kind);
    if (!rules) continue;
    for (const RuleRow& rule : *rules) {
      expressions.insert({put_count_in(rule.condition, count), "是否成立"});
      expressions.insert({put_count_in(rule.amount, count), kind});
    }
  }
}

EmployeeScore failed(const std::string& why) {
  EmployeeScore score;
  score.failure = why;
  return score;
}

}  // namespace

std::size_t chunk_count(std::size_t employees, std::size_t size) { return (employees + size - 1) / size; }

std::vector<std::string> chunk_of(const std::vector<std::string>& employees, std::size_t number, std::size_t size) {
  const std::size_t first = std::min(number * size, employees.size());
  const std::size_t count = std::min(size, employees.size() - first);
  const auto begin = employees.begin() + static_cast<std::ptrdiff_t>(first);
  return {begin, begin + static_cast<std::ptrdiff_t>(count)};
}

SnapshotEngine::SnapshotEngine(MYSQL* connection, std::string operator_id, Datetime period_start, Datetime period_end)
    : SnapshotEngine(connection, std::move(operator_id), std::vector<ScoredPeriod>{{period_start, period_end}}) {}

SnapshotEngine::SnapshotEngine(MYSQL* connection, std::string operator_id, const std::vector<ScoredPeriod>& periods)
    : connection_(connection),
      operator_id_(std::move(operator_id)),
      company_(connection_),
      periods_(periods),
      chunk_(chunk_for(periods.size())) {
  if (periods.empty() || periods.size() > most_periods) throw std::invalid_argument("one to 32 periods at once");
  for (const ScoredPeriod& bounds : periods) chunk_periods_.push_back(chunk_period(bounds.start, bounds.end));
  for (const std::string& statement : snapshot_start()) connection_.run(statement);
}

SnapshotEngine::~SnapshotEngine() {
  try {
    connection_.run("ROLLBACK");
  } catch (const SnapshotFailure&) {
    // The connection is gone: the snapshot ended with it.
  }
}

void SnapshotEngine::score(const std::vector<std::string>& employees,
                           const std::function<void(std::size_t, EmployeeScore&&)>& scored,
                           const std::vector<std::string>& next) {
  score_periods(employees, [](std::size_t, std::size_t period) { return period == 0; },
                [&scored](std::size_t employee, std::size_t, EmployeeScore&& score) { scored(employee, std::move(score)); },
                next);
}

void SnapshotEngine::score_periods(const std::vector<std::string>& employees, const PeriodChoice& wanted,
                                   const PeriodScored& scored, const std::vector<std::string>& next) {
  const std::size_t chunks = chunk_count(employees.size(), chunk_);
  for (std::size_t number = 0; number < chunks; ++number) {
    const bool last = number + 1 == chunks;
    score_chunk(chunk_of(employees, number, chunk_), number * chunk_,
                last ? chunk_of(next, 0, chunk_) : chunk_of(employees, number + 1, chunk_), wanted, scored);
  }
}

SnapshotEngine::Attempt SnapshotEngine::attempt(const EmployeeMonth& month, const std::string& employee,
                                                std::size_t period, bool collect) {
  Attempt attempt;
  try {
    SnapshotReads reads(company_, month, employee, chunk_periods_[period], collect);
    const ScoredPeriod& bounds = periods_[period];
    attempt.score.answer = score_with(reads, {employee, operator_id_, bounds.start, bounds.end}, &attempt.score.findings);
    attempt.score.ok = true;
    attempt.waiting = reads.waiting();
  } catch (const SnapshotFailure& failure) {
    attempt.score = failed(failure.what());
  }
  return attempt;
}

// Runs every employee of the chunk once in each of its periods (while the server may read ahead
// for `next`); those whose rules asked for an expression not yet known wait until the chunk's
// expressions are evaluated together, and then run again.
void SnapshotEngine::score_chunk(const std::vector<std::string>& employees, std::size_t first,
                                 const std::vector<std::string>& next, const PeriodChoice& wanted,
                                 const PeriodScored& scored) {
  ChunkMonths chunk;
  std::vector<std::vector<EmployeeMonth>>& months = chunk.months;
  try {
    chunk = read_chunk(company_, employees, chunk_periods_);
    // The server reads the next chunk's costliest rows while this chunk is scored.
    if (const std::string ahead = first_punch_statement(company_, next, chunk_periods_); !ahead.empty()) {
      connection_.send_ahead(ahead);
    }
  } catch (const SnapshotFailure& failure) {
    if (!failure.refused()) {
      for (std::size_t i = 0; i < employees.size(); ++i) {
        for (std::size_t p = 0; p < periods_.size(); ++p) {
          if (wanted(first + i, p)) scored(first + i, p, failed(failure.what()));
        }
      }
      return;
    }
    EmployeeMonth unread;
    unread.read = false;
    months.assign(employees.size(), std::vector<EmployeeMonth>(periods_.size(), unread));
  }
  // A run of the chunk: the employee's number in it and the period's.
  struct Run {
    std::size_t employee, period;
    EmployeeScore score;
  };
  std::vector<Run> runs;
  std::vector<std::size_t> waiting;
  std::set<Expression> expressions;
  for (std::size_t i = 0; i < employees.size(); ++i) {
    for (std::size_t p = 0; p < periods_.size(); ++p) {
      if (!wanted(first + i, p)) continue;
      Attempt first_attempt = attempt(months[i][p], employees[i], p, true);
      if (first_attempt.waiting) {
        waiting.push_back(runs.size());
        add_rule_expressions(company_, first_attempt.score.findings, expressions);
      }
      runs.push_back({i, p, std::move(first_attempt.score)});
    }
  }
  try {
    company_.prefetch(expressions);
  } catch (const SnapshotFailure&) {
    // The runs that wait meet the same failure again, and are marked failed.
  }
  for (const std::size_t r : waiting) {
    Run& run = runs[r];
    run.score = attempt(months[run.employee][run.period], employees[run.employee], run.period, false).score;
  }
  for (Run& run : runs) scored(first + run.employee, run.period, std::move(run.score));
}

}  // namespace kq::report
