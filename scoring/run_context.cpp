#include "scoring/run_context.h"

#include "data/date_key.h"
#include "data/query.h"
#include "data/schema.h"
#include "data/text.h"

namespace kq {

int32_t RunContext::count_records(const std::string& statement) {
  const int32_t count = host::count_records(in.handle, statement);
  watch_host_call();
  return count;
}

std::string RunContext::single_value(const std::string& statement, const char* column) {
  std::string value = host::single_value(in.handle, statement, column);
  watch_host_call();
  return value;
}

void RunContext::report() const { host::report_location(scoring_run_location, in.operator_id.c_str()); }

std::string RunContext::literal(std::string_view text) const { return string_literal(in.connection, text); }

std::string RunContext::shift_statement(std::string_view shift_id) const {
  return join({"select * from ", schema::shifts, " where `", schema::shift_id, "`=", literal(shift_id)});
}

std::string RunContext::date_key(Datetime value) const { return kq::date_key(value, in.operator_id.c_str()); }

PhaseEnd RunContext::refusal() {
  watch_host_call();
  return failed() ? failure_ : PhaseEnd::refused;
}

void RunContext::watch_host_call() {
  if (failed()) return;
  if (connection_lost(in.connection)) {
    failure_ = PhaseEnd::connection_lost;
  } else if (last_call_failed(in.connection)) {
    failure_ = PhaseEnd::refused;
  }
}

}  // namespace kq
