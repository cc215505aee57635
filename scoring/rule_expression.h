#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "data/server_version.h"

namespace kq {

// The rule expression with the count put in for each capital N that stands as a word of its own:
// not next to an ASCII letter, digit or "_", and not inside a quoted literal ('…', "…" or `…`).
// The expression is scanned by GBK characters, so a trail byte is never taken for an N or a quote.
std::string put_count_in(std::string_view expression, int32_t count);

// The longest a rule expression may run on the server before it is ended (and refused).
inline constexpr int rule_time_limit_seconds = 5;

// True when a rule statement ran for the whole time limit, as measured by its sender
// (steady_milliseconds). The server
// may stop such a statement and still send a row (a stopped BENCHMARK() reads 0, without an
// error), so its answer is no value: it counts as refused. A statement that the server stopped
// ran at least the limit by the server's clock and so at least as long by the sender's, which
// started before it and ends after it; a tenth of a second allows for two clocks' rates.
bool ran_to_time_limit(int64_t elapsed_milliseconds) noexcept;

// The statement "select <expression> as '<alias>'" in the form that lets the server refuse any
// change of data and end it after the time limit, leaving the session as it was:
// - MariaDB 10.3 and later: SET STATEMENT tx_read_only, max_statement_time FOR the select. Inside
//   a transaction that is already open tx_read_only could not take effect, so there the
//   statement is refused (tx_read_only is given the value 'refused').
// - MariaDB 10.1.2 to 10.2: the same without that guard: read-only outside a transaction only.
// - MySQL 5.7.8 and later: the time limit only (MAX_EXECUTION_TIME hint); MySQL has no
//   read-only form for one statement.
// - Older servers: the select as it stands.
std::string evaluation_statement(const ServerVersion& server, std::string_view expression, std::string_view alias);

}  // namespace kq
