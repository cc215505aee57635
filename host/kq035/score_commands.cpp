// score, explain and exempt: one employee, through the module or the in-process core.
#include <fmt/format.h>

#include <chrono>

#include "data/text_encoding.h"
#include "host/kq035/answer.h"
#include "host/kq035/commands.h"
#include "host/kq035/database_checks.h"
#include "host/kq035/explain.h"
#include "host/kq035/module.h"
#include "report/employee_scorer.h"
#include "report/translation.h"
#include "report/visible_text.h"

namespace kq::tool {
namespace {

// What the tool can tell beside an answer that is no score: a typo in the id, or the refusal.
void hint_after_answer(const Connection& connection, const std::string& employee, AnswerKind kind) {
  if (kind == AnswerKind::unscheduled) hint_unknown_employee(connection, employee);
  if (kind == AnswerKind::empty) explain_empty_answer(connection);
}

}  // namespace

// Prints the module's answer in visible form even when it is no score, then warns with its
// meaning; the exit status comes from classifying that same text.
int score_command(const CommonOptions& options, const std::string& employee, const Period& period) {
  const Module module(module_path_of(options));
  Connection connection(resolve_target(options.connection));
  warn_period_without_punches(connection, period);
  // The clock starts right before the call, so that unfinished_statement gets the time of the
  // scoring without the connecting and the period check.
  const auto started = std::chrono::steady_clock::now();
  const std::string answer = report::visible_gbk(
      module.score(connection.handle(), to_gbk(employee), to_gbk(options.operator_id), period.start, period.end));
  const std::optional<std::string> failure = report::unfinished_statement(
      connection.get(), milliseconds_since(started), connection.statement_limit_milliseconds());
  // Only a failure together with an empty answer ends here. If the module did answer, that answer
  // is printed and classified despite the failure.
  if (failure && answer.empty()) {
    warn(report::tr_format("{employee}: could not be scored: the server did not complete a statement: {failure}",
                           fmt::arg("employee", employee), fmt::arg("failure", report::visible(to_utf8(*failure)))));
    return exit_code(AnswerKind::failed);
  }
  print(answer + "\n");
  const AnswerKind kind = classify_answer(answer);
  if (kind != AnswerKind::score) warn(fmt::format("{}: {}", employee, report::tr(report::answer_look(kind).meaning)));
  hint_after_answer(connection, employee, kind);
  return exit_code(kind);
}

// Takes the id as GBK bytes and passes them on unconverted, unlike score_command, which converts
// its UTF-8 id. It creates no Module and hands options.engine to explain_score instead.
int explain_command(const CommonOptions& options, const std::string& employee_gbk, const Period& period,
                    ExplainFormat format) {
  Connection connection(resolve_target(options.connection));
  warn_period_without_punches(connection, period);
  // JSON carries English phrases whatever the reader's language; the text form uses the reader's.
  const nlohmann::json explanation =
      explain_score(connection, options.engine, employee_gbk, to_gbk(options.operator_id), period,
                    Phrases(format == ExplainFormat::json ? Phrases::english : Phrases::reader));
  // Bytes that are not valid UTF-8 would make dump() throw; with replace they come out as U+FFFD.
  print(format == ExplainFormat::json ? explanation.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n"
                                       : explanation_text(explanation));
  const AnswerKind kind = classify_answer(explanation["answer"].get<std::string>());
  // An id that its visible form does not name (a control byte, invalid GBK) gets no hint.
  const std::string visible = report::visible_gbk(employee_gbk);
  // A failed conversion gives an empty optional, which equals no string, so it skips the hint as
  // well.
  if (exactly_to_gbk(visible) == employee_gbk) hint_after_answer(connection, visible, kind);
  return exit_code(kind);
}

// Exempt or not, the status is 0: the printed 1 or 0 carries the answer.
int exempt_command(const CommonOptions& options, const std::string& employee) {
  const Module module(module_path_of(options));
  Connection connection(resolve_target(options.connection));
  const bool exempt = module.is_exempt(to_gbk(employee), connection.handle());
  print(exempt ? "1\n" : "0\n");
  warn(exempt ? report::tr_format("{employee} is exempt from clocking", fmt::arg("employee", employee))
              : report::tr_format("{employee} is not exempt from clocking", fmt::arg("employee", employee)));
  if (!exempt) hint_unknown_employee(connection, employee);
  return 0;
}

}  // namespace kq::tool
