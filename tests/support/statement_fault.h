// A fault injected on the client side of the tests' real server: this test program's own
// mysql_real_query runs an action just before a chosen statement is sent, for every caller in
// the process (the module and the host libraries included), then sends the statement as usual.
#pragma once

#include <functional>
#include <string_view>

typedef struct st_mysql MYSQL;

namespace kq::test {

// Before the first statement for which `chosen` holds, `action` runs once with the statement's
// connection. Disarmed after it ran, or by disarm_statement_fault().
void arm_statement_fault(std::function<bool(std::string_view)> chosen, std::function<void(MYSQL*)> action);
void disarm_statement_fault();
// Whether the armed action ran.
bool statement_fault_fired();

}  // namespace kq::test
