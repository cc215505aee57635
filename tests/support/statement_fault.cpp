#include "tests/support/statement_fault.h"

#include <dlfcn.h>
#include <mysql.h>

#include <mutex>

#include "tests/support/sent_statements.h"

namespace kq::test {
namespace {

struct Fault {
  std::mutex lock;
  std::function<bool(std::string_view)> chosen;
  std::function<void(MYSQL*)> action;
  bool fired = false;
};

Fault& fault() {
  static Fault armed;
  return armed;
}

// The action to run for this statement, taken out of the fault so that it runs at most once
// and its own statements pass through untouched.
std::function<void(MYSQL*)> take_action_for(std::string_view statement) {
  Fault& f = fault();
  std::lock_guard guard(f.lock);
  if (!f.chosen || !f.chosen(statement)) return {};
  f.chosen = nullptr;
  f.fired = true;
  return std::move(f.action);
}

}  // namespace

void arm_statement_fault(std::function<bool(std::string_view)> chosen, std::function<void(MYSQL*)> action) {
  Fault& f = fault();
  std::lock_guard guard(f.lock);
  f.chosen = std::move(chosen);
  f.action = std::move(action);
  f.fired = false;
}

void disarm_statement_fault() {
  Fault& f = fault();
  std::lock_guard guard(f.lock);
  f.chosen = nullptr;
  f.action = nullptr;
}

bool statement_fault_fired() {
  Fault& f = fault();
  std::lock_guard guard(f.lock);
  return f.fired;
}

}  // namespace kq::test

// Interposes the client library's function for the whole process (the program exports it): every
// statement is noted for a recording, and an armed fault runs before its chosen statement.
extern "C" __attribute__((visibility("default"))) int mysql_real_query(MYSQL* connection, const char* statement, unsigned long length) {
  using RealQuery = int(MYSQL*, const char*, unsigned long);
  static RealQuery* const real = reinterpret_cast<RealQuery*>(dlsym(RTLD_NEXT, "mysql_real_query"));
  kq::test::note_sent_statement({statement, length});
  if (auto action = kq::test::take_action_for({statement, length})) action(connection);
  return real(connection, statement, length);
}
