#include "bench/bench_bare_read.h"

#include <time.h>

#include <stdexcept>
#include <string>

#include "data/datetime.h"
#include "data/schema.h"

namespace kq::bench {
namespace {

// Sends the statement and reads its rows one by one from the wire, keeping none.
void read_and_drop(MYSQL* connection, const std::string& statement) {
  if (mysql_real_query(connection, statement.data(), statement.size()) != 0) throw std::runtime_error(mysql_error(connection));
  MYSQL_RES* result = mysql_use_result(connection);
  if (result == nullptr) throw std::runtime_error(mysql_error(connection));
  while (mysql_fetch_row(result) != nullptr) {
  }
  const bool failed = mysql_errno(connection) != 0;
  mysql_free_result(result);
  if (failed) throw std::runtime_error(mysql_error(connection));
}

double monotonic_seconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::string day_text(double day) { return datetime_to_text(day).substr(0, 10); }

}  // namespace

double bare_read_seconds(const Connection& connection, double first_day, double last_day) {
  const std::string punches = std::string("select * from ") + schema::punches + " where `" + schema::punch_time +
                              "` between '" + day_text(first_day) + "' and '" + day_text(last_day) + " 23:59:59'";
  const double start = monotonic_seconds();
  read_and_drop(connection.get(), punches);
  for (const char* table : {schema::assignments, schema::shifts, schema::holidays, schema::rules, schema::exempt,
                            schema::categories, schema::full_score}) {
    read_and_drop(connection.get(), std::string("select * from ") + table);
  }
  return monotonic_seconds() - start;
}

}  // namespace kq::bench
