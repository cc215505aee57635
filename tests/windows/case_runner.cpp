// Plays the case table through the built module exactly as the host application does: it loads
// the client library, then the module, finds the six routines by their GBK names and calls them
// on GBK connections of its own (host/support). For each call it prints the answer (bytes outside printable ASCII
// as \xHH; <null> for no text) and the host calls traced since the previous call. The same source
// runs on Linux (dlopen, Unix socket) and under Wine (LoadLibraryA, TCP on 127.0.0.1), and the two
// outputs must be byte for byte the same. Exits 1 when an answer differs from the table.
//
//   case_runner MODULE socket PATH [alone]   (Linux: MODULE is the path of libkq035.so)
//   case_runner MODULE tcp PORT [alone]      (Windows: MODULE is kq035.dll)
// With "alone" it plays the cases of a host whose common-service library has no lookups (Linux)
// or is not there at all (Windows).
#include <mysql.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "host/attendance_schema.h"
#include "host/module_exports.h"
#include "host/support/gbk_connection.h"
#include "host/support/host_client.h"
#include "host/support/host_handle.h"
#include "host/support/statements.h"
#include "tests/windows/case_table.h"

namespace kq::cases {
namespace {

constexpr char trace_file[] = "case_runner.trace";

// Where the test server listens: a Unix socket, or (under Wine) TCP on 127.0.0.1.
support::ServerAddress server_of(int argc, char** argv) {
  const std::string how = argc == 4 || argc == 5 ? argv[2] : "";
  if (how == "socket") return {.socket = argv[3], .user = "root"};
  if (how == "tcp") return {.host = "127.0.0.1", .user = "root", .port = static_cast<unsigned int>(std::stoul(argv[3]))};
  throw std::invalid_argument("usage: case_runner MODULE socket PATH [alone] | case_runner MODULE tcp PORT [alone]");
}

support::ConnectionPointer connect(support::ServerAddress server, const char* database) {
  server.database = database;
  try {
    return support::open_gbk_connection(server);
  } catch (const support::ConnectionError& error) {
    throw std::runtime_error(std::string("cannot connect to the test server: ") + error.what());
  }
}

void exec(MYSQL* connection, const std::string& sql) {
  try {
    support::execute_statement(connection, sql);
  } catch (const support::StatementError& error) {
    throw std::runtime_error("statement failed: " + std::string(error.what()) + ": " + sql);
  }
}

// A fresh attendance database holding the case's rows; dropped again afterwards.
class CaseDatabase {
 public:
  CaseDatabase(const support::ServerAddress& server, const Case& c)
      : admin_(connect(server, "")), name_(recreate(admin_.get())), connection_(connect(server, name_.c_str())) {
    for (const std::string& statement : attendance_schema_statements()) exec(connection_.get(), statement);
    for (const std::string& statement : c.setup) exec(connection_.get(), statement);
    handle_.emplace(connection_.get());
  }
  ~CaseDatabase() {
    try {
      exec(admin_.get(), "DROP DATABASE IF EXISTS " + name_);
    } catch (...) {
      // A database left behind goes with the test server.
    }
  }
  CaseDatabase(const CaseDatabase&) = delete;
  CaseDatabase& operator=(const CaseDatabase&) = delete;

  int32_t handle() const noexcept { return handle_->get(); }

 private:
  static std::string recreate(MYSQL* admin) {
    const std::string name = "kq_cases";
    exec(admin, "DROP DATABASE IF EXISTS " + name);
    exec(admin, "CREATE DATABASE " + name + " CHARACTER SET gbk");
    return name;
  }
  support::ConnectionPointer admin_;
  std::string name_;
  support::ConnectionPointer connection_;
  std::optional<support::HostHandle> handle_;
};

// The host-call trace that the stand-ins append to; read and emptied after every call.
class Trace {
 public:
  Trace() {
    clear();
#if defined(_WIN32)
    _putenv_s("KQ_HOST_TRACE", trace_file);
#else
    setenv("KQ_HOST_TRACE", trace_file, 1);
#endif
  }
  ~Trace() { std::remove(trace_file); }
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  std::string take() const {
    std::ifstream file(trace_file, std::ios::binary);
    std::string lines{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    file.close();
    clear();
    return lines;
  }

 private:
  static void clear() { std::ofstream(trace_file, std::ios::binary | std::ios::trunc); }
};

std::string escaped(const std::string& bytes) {
  std::string out;
  for (unsigned char byte : bytes) {
    if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
      out += static_cast<char>(byte);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    }
  }
  return out;
}

// An answer as printed: its escaped bytes in quotes, or <null>.
std::string printed(const std::optional<std::string>& answer) {
  return answer ? "\"" + escaped(*answer) + "\"" : "<null>";
}

// Plays the calls of one case, printing each answer and its host calls.
class CasePlayer {
 public:
  CasePlayer(const ModuleExports& module, const Trace& trace, int32_t database_handle)
      : module_(module), trace_(trace), database_handle_(database_handle) {}

  // The number of answers that differ from the table.
  int play(const Case& c) {
    std::printf("== %s\n", escaped(c.name).c_str());
    int mismatches = 0;
    for (const Step& step : c.steps) {
      const char* answer = std::visit([this](const auto& call) { return run(call); }, step.call);
      answers_.push_back(answer);
      texts_.push_back(answer == nullptr ? std::nullopt : std::optional<std::string>(answer));
      const bool as_expected = matches(step.expected, texts_.back());
      std::printf("call %zu: %s%s\n", answers_.size() - 1, printed(texts_.back()).c_str(),
                  as_expected ? "" : "   <-- NOT AS EXPECTED");
      std::fputs(trace_.take().c_str(), stdout);
      if (!as_expected) ++mismatches;
    }
    return mismatches;
  }

 private:
  bool matches(const Expected& expected, const std::optional<std::string>& answer) const {
    switch (expected.kind) {
      case Expected::Kind::null: return !answer;
      case Expected::Kind::exact: return answer == expected.text;
      case Expected::Kind::starts_with:
        return answer && answer->rfind(expected.text, 0) == 0 &&
               (expected.length == 0 || answer->size() == expected.length);
      case Expected::Kind::same_as: return answer && answer == texts_.at(expected.call);
    }
    return false;
  }

  int32_t handle(Handle which) const {
    switch (which) {
      case Handle::database: return database_handle_;
      case Handle::zero: return 0;
    }
    return 0;
  }
  const char* text(const Text& argument) const {
    if (const auto* bytes = std::get_if<std::string>(&argument)) return bytes->c_str();
    if (const auto* earlier = std::get_if<AnswerOf>(&argument)) return answers_.at(earlier->call);
    return nullptr;
  }

  const char* run(const IsExempt& c) {
    return module_.is_exempt(text(c.employee), handle(c.handle)) != 0 ? "1" : "0";
  }
  const char* run(const DateKey& c) { return module_.date_key(c.datetime); }
  const char* run(const Score& c) {
    return module_.score(handle(c.handle), text(c.employee), text(c.operator_id), c.period_start, c.period_end);
  }
  const char* run(const Dispatch& c) {
    block_.clear();
    for (const std::string& item : c.items) block_.append(item).push_back('\0');
    const bool own_block = std::holds_alternative<std::monostate>(c.block);
    const char* block = own_block ? block_.data() : text(std::get<AnswerOf>(c.block));
    const int32_t count = own_block ? static_cast<int32_t>(c.items.size()) : c.count;
    return module_.call(handle(c.handle), text(c.operator_id), text(c.menu), text(c.service),
                        reinterpret_cast<intptr_t>(block), count);
  }
  const char* run(const VersionInfo&) { return module_.version_info(); }
  const char* run(const InterfaceInfo&) { return module_.interface_info(); }
  const char* run(const Reread& c) { return answers_.at(c.call); }

  const ModuleExports& module_;
  const Trace& trace_;
  int32_t database_handle_;
  std::vector<const char*> answers_;               // the pointers returned, for passing back in
  std::vector<std::optional<std::string>> texts_;  // the texts as they were answered
  std::string block_;
};

int run_all(int argc, char** argv) {
  const support::ServerAddress server = server_of(argc, argv);
  const Trace trace;
  support::host_client();  // the host's client library, loaded before the module
  const ModuleExports module(argv[1]);
  int mismatches = 0;
  const bool alone = argc == 5 && std::string(argv[4]) == "alone";
  for (const Case& c : alone ? cases_without_common_services() : all_cases()) {
    const CaseDatabase database(server, c);
    trace.take();  // setting up the case calls no host service; start each case empty anyway
    mismatches += CasePlayer(module, trace, database.handle()).play(c);
  }
  std::printf("%d answer(s) not as expected\n", mismatches);
  return mismatches == 0 ? 0 : 1;
}

}  // namespace
}  // namespace kq::cases

int main(int argc, char** argv) {
#if defined(_WIN32)
  _setmode(_fileno(stdout), _O_BINARY);  // the same bytes as on Linux: no CR before each LF
#endif
  try {
    return kq::cases::run_all(argc, argv);
  } catch (const std::exception& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "case_runner: %s\n", error.what());
    return 2;
  }
}
