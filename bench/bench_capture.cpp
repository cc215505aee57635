// Capturing and replaying the statements of one scoring run.
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/bench_figures.h"

namespace kq::bench {
namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One entry of the server's general log file.
struct LogEntry {
  unsigned long thread = 0;
  std::string command;
  std::string argument;
};

// Parses "[yymmdd hh:mm:ss]\t<thread> <command>\t<argument>"; false for a continuation line.
bool parse_log_line(const std::string& line, LogEntry& entry) {
  std::size_t at = 0;
  // The time stamp may be absent, in which case the line starts with blanks and parsing begins at
  // 0. A line that starts with a digit skips to its first tab, and one without a tab is taken as a
  // continuation.
  if (line.size() > 6 && std::isdigit(static_cast<unsigned char>(line[0])) != 0) at = line.find('\t');
  if (at == std::string::npos) return false;
  while (at < line.size() && (line[at] == '\t' || line[at] == ' ')) ++at;
  const std::size_t digits = at;
  while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])) != 0) ++at;
  // A thread number must be followed by a space. From "070110 12:00:00", a tab, "42 Query", a tab
  // and "select 1" come thread 42, command Query and argument select 1.
  if (at == digits || at >= line.size() || line[at] != ' ') return false;
  const std::size_t tab = line.find('\t', at + 1);
  entry.thread = std::stoul(line.substr(digits, at - digits));
  // Without a second tab the command runs to the end of the line and the argument is empty.
  entry.command = line.substr(at + 1, tab == std::string::npos ? std::string::npos : tab - at - 1);
  entry.argument = tab == std::string::npos ? "" : line.substr(tab + 1);
  return true;
}

// The statements that `thread` sent, in order, from the text of a general log file. The server
// writes a statement's bytes as it received them (the log table would convert them).
std::vector<std::string> queries_of_thread(std::istream& log, unsigned long thread) {
  std::vector<std::string> queries;
  bool continuing = false;
  for (std::string line; std::getline(log, line);) {
    LogEntry entry;
    if (!parse_log_line(line, entry)) {
      // getline removed the line break, so it is put back to keep a statement of several lines
      // intact. `continuing` is true only after a push, so back() has an element; lines that
      // follow another thread's entry, or come before the first entry, are dropped.
      if (continuing) queries.back() += "\n" + line;
      continue;
    }
    continuing = entry.thread == thread && entry.command == "Query";
    if (continuing) queries.push_back(entry.argument);
  }
  return queries;
}

}  // namespace

// Keeps references to the module and the workload, so both must outlive the session. The
// connection is opened first, since the module is handed its raw pointer and gives back the handle
// that run() scores with.
ScoringSession::ScoringSession(ScoringModule& module, const Workload& workload)
    : module_(module), workload_(workload), connection_(workload.socket, workload.database) {
  handle_ = module_.register_connection(connection_.get());
}

std::string ScoringSession::run() const {
  return module_.score(handle_, workload_.employee, workload_.start, workload_.end);
}

double ScoringSession::timed_run() const {
  const auto start = std::chrono::steady_clock::now();
  run();
  return seconds_since(start);
}

// A leftover file is removed first, because its entries would be read as part of this run. Output
// and file name are set before the log is switched on, and it is switched off before the file is
// read. The log is global and holds other connections too, the admin's among them, so the
// session's thread number picks out its statements. The file is opened locally, so the server must
// share this machine's /tmp.
std::vector<std::string> capture_run_statements(const Connection& admin, const ScoringSession& session) {
  const std::string path = "/tmp/kq035-bench-general-" + std::to_string(getpid()) + ".log";
  std::remove(path.c_str());
  admin.execute("SET GLOBAL log_output = 'FILE'");
  admin.execute("SET GLOBAL general_log_file = '" + path + "'");
  admin.execute("SET GLOBAL general_log = 1");
  session.run();
  admin.execute("SET GLOBAL general_log = 0");
  std::ifstream log(path, std::ios::binary);
  std::vector<std::string> statements = queries_of_thread(log, session.connection().thread_id());
  std::remove(path.c_str());
  return statements;
}

// The first SHOW STATUS is already in `before`. If that is 100 and the run sends 7 statements, the
// second reading gives 108, and 108 - 100 - 1 = 7.
long count_run_statements(const ScoringSession& session) {
  const long long before = session.connection().session_status("Questions");
  session.run();
  const long long after = session.connection().session_status("Questions");
  return static_cast<long>(after - before - 1);  // the second SHOW STATUS counts itself
}

// Refusals do not stop the replay and are not reported here; measure_single_runs() counts them in
// a pass of its own beforehand.
double timed_replay(const Connection& connection, const std::vector<std::string>& statements) {
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& statement : statements) connection.execute_and_free(statement);
  return seconds_since(start);
}

// Times the trips one by one rather than as a block, so that the caller can take a median that a
// few slow trips do not shift.
std::vector<double> select_one_round_trips(const Connection& connection, long count) {
  std::vector<double> round_trips;
  for (long i = 0; i < count; ++i) {
    const auto start = std::chrono::steady_clock::now();
    connection.execute_and_free("SELECT 1");
    round_trips.push_back(seconds_since(start));
  }
  return round_trips;
}

}  // namespace kq::bench
