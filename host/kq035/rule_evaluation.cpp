/*
 * Sends one rule expression to the server and sorts what comes back into an Outcome. evaluate does
 * all the talking to the server; refusal and odd_value then put an Outcome into words, refusal for
 * a kind other than value and odd_value for a value that is not a plain integer. odd_value does
 * not look at the kind, so refusal has to be asked first.
 */
#include "host/kq035/rule_evaluation.h"

#include <fmt/format.h>
#include <mysql.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "data/number.h"
#include "data/stored_result.h"
#include "data/text_encoding.h"
#include "report/snapshot_query.h"
#include "report/snapshot_statements.h"
#include "report/visible_text.h"

namespace kq::tool {
namespace {

// An error in this group is thrown by failed_outcome, as nothing more can be asked of the
// connection; one in the next group becomes Outcome::stopped.
bool is_lost(unsigned int error) { return error == 2006 || error == 2013 || error == 2055 || error == 1927; }
bool is_stop(unsigned int error) { return error == 1969 || error == 3024 || error == 1317; }

// The server's warnings say whether it stopped a statement that returned anyway (BENCHMARK()).
bool stopped_by_warning(MYSQL* connection) {
  if (mysql_warning_count(connection) == 0 || mysql_query(connection, "SHOW WARNINGS") != 0) return false;
  const StoredResult warnings(mysql_store_result(connection));
  bool stopped = false;
  while (MYSQL_ROW row = warnings ? mysql_fetch_row(warnings.get()) : nullptr) {
    stopped = stopped || (row[1] != nullptr && is_stop(static_cast<unsigned int>(std::atoi(row[1]))));
  }
  return stopped;
}

Outcome failed_outcome(MYSQL* connection) {
  const unsigned int error = mysql_errno(connection);
  if (is_lost(error)) throw report::SnapshotFailure(std::string("the connection was lost: ") + mysql_error(connection), true);
  return {is_stop(error) ? Outcome::stopped : Outcome::refused, std::nullopt, false, to_utf8(mysql_error(connection))};
}

// Digits with at most a leading minus: "-5" passes, while "", "-", "+5" and "5.0" do not.
bool plain_integer(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

int32_t Outcome::integer() const { return text ? leading_integer(*text) : 0; }

Outcome evaluate(MYSQL* connection, const std::string& expression, const std::string& alias) {
  const std::string statement = report::evaluation_of_one(connection, {expression, alias});
  if (mysql_real_query(connection, statement.data(), statement.size()) != 0) return failed_outcome(connection);
  // No columns means the statement succeeded without a result set. It must be told apart here,
  // because mysql_store_result returns null both for that and for a failure.
  if (mysql_field_count(connection) == 0) return {Outcome::no_result, std::nullopt, false, ""};
  const StoredResult result(mysql_store_result(connection));
  if (result == nullptr) return failed_outcome(connection);
  Outcome outcome;
  if (MYSQL_ROW row = mysql_fetch_row(result.get())) {
    outcome.row = true;
    // The length comes from the server's count, not from a terminating zero, so a value with zero
    // bytes inside stays whole.
    if (row[0] != nullptr) outcome.text.emplace(row[0], mysql_fetch_lengths(result.get())[0]);
  }
  // Asked last, since SHOW WARNINGS is a statement of its own: the first result has been fetched
  // whole by then, and the row already copied. A stop overrides the value that came with it.
  if (stopped_by_warning(connection)) outcome.kind = Outcome::stopped;
  return outcome;
}

std::optional<Phrase> refusal(const Outcome& outcome) {
  switch (outcome.kind) {
    case Outcome::refused: return phrase("the server refuses it: {error}", named("error", outcome.error));
    case Outcome::no_result: return phrase("it gives no result set");
    case Outcome::stopped: return phrase("the server stops it at the time limit");
    case Outcome::value: return std::nullopt;
  }
  return std::nullopt;
}

std::optional<Phrase> odd_value(const Outcome& outcome) {
  if (!outcome.row) return phrase("it gives no row, read as 0");
  // The row check above has to come first, because text is empty both for NULL and for a missing
  // row.
  if (!outcome.text) return phrase("it gives NULL, read as 0");
  if (plain_integer(*outcome.text)) return std::nullopt;
  return phrase("it gives \"{value}\", read as {integer}", named("value", report::visible_gbk(*outcome.text)),
                named("integer", leading_integer(*outcome.text)));
}

}  // namespace kq::tool
