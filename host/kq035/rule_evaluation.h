// A rule expression evaluated by the server as the module evaluates it: the statement of the month
// snapshot (read-only inside its transaction, time-limited), with what the module counts as a
// refusal told apart: refused, no result set, stopped at the time limit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/kq035/phrase.h"

typedef struct st_mysql MYSQL;

namespace kq::tool {

struct Outcome {
  enum Kind { value, refused, no_result, stopped } kind = value;
  std::optional<std::string> text;  // the first row's value (GBK); nothing for NULL or no row
  bool row = false;                 // the statement gave a row
  std::string error;                // why it was refused (UTF-8)

  // The value as the module reads it: the leading integer of the text, 0 without one.
  int32_t integer() const;
};

// Evaluates the expression (GBK, its count put in) under the alias (GBK). A lost connection throws
// report::SnapshotFailure.
Outcome evaluate(MYSQL* connection, const std::string& expression, const std::string& alias);

// Why the outcome makes the run answer "", or nothing when it gives a value.
std::optional<Phrase> refusal(const Outcome& outcome);

// How an integer is read from a value that is no plain integer, or nothing for a plain one.
std::optional<Phrase> odd_value(const Outcome& outcome);

}  // namespace kq::tool
