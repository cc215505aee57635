#include "host/kq035/connection_options.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/kq035/demo_database.h"
#include "host/kq035/demo_server.h"
#include "host/kq035/password_prompt.h"
#include "host/kq035/tool_error.h"
#include "report/translation.h"

namespace kq::tool {
namespace {

// Which server the options lead to, and why, for the connection error.
std::string describe(const ConnectionOptions& options) {
  if (!options.socket.empty()) return report::tr_format("socket {socket}", fmt::arg("socket", options.socket));
  if (!options.host.empty()) return options.host + (options.port != 0 ? ":" + std::to_string(options.port) : "");
  if (!options.defaults_file.empty()) return report::tr_format("the server of {file}", fmt::arg("file", options.defaults_file));
  const std::string given = !options.database.empty() && !options.user.empty() ? "--database and --user"
                            : !options.database.empty()                       ? "--database"
                            : !options.user.empty()                           ? "--user"
                                                                              : "--port";
  return report::tr_format("the client library's default local server ({options} without --socket, --host or --defaults-file "
                           "leaves the demo server for the default socket)", fmt::arg("options", given));
}

// The client library would read a missing file as empty, and a device such as /dev/zero forever.
void check_option_file(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    throw ToolError(report::tr_format("--defaults-file {path}: {reason}", fmt::arg("path", path), fmt::arg("reason", report::system_error_text(errno))));
  }
  if (!S_ISREG(status.st_mode)) throw ToolError(report::tr_format("--defaults-file {path}: not a regular file", fmt::arg("path", path)));
  if (access(path.c_str(), R_OK) != 0) {
    throw ToolError(report::tr_format("--defaults-file {path}: {reason}", fmt::arg("path", path), fmt::arg("reason", report::system_error_text(errno))));
  }
}

ConnectionTarget named_server(const ConnectionOptions& options) {
  if (!options.defaults_file.empty()) check_option_file(options.defaults_file);
  ConnectionTarget target{options.host,          options.socket, options.user,      options.database,
                          options.defaults_file, options.port,   demo_database_name, std::nullopt,
                          describe(options),     options.limits};
  if (options.ask_password) {
    target.password = prompt_password(report::tr("Enter password: "));
  } else if (const char* password = std::getenv("MYSQL_PWD")) {
    target.password = password;
  }
  return target;
}

// The demo database, filled with the default demo data when it is missing or empty; one that
// holds tables already is used as it is. The caller holds the demo server's lock.
void ensure_demo_database(const ConnectionTarget& target) {
  ConnectionTarget server = target;
  server.database.clear();
  const Connection connection(server);
  if (inspect_for_demo(connection, target.database) != DemoFill::absent_or_empty) return;
  write_demo(connection, target.database, {}, false);
}

}  // namespace

bool ConnectionOptions::names_a_server() const {
  return !host.empty() || port != 0 || !socket.empty() || !user.empty() || !database.empty() ||
         !defaults_file.empty();
}

ConnectionTarget resolve_target(const ConnectionOptions& options) {
  if (options.names_a_server()) return named_server(options);
  const auto lock = start_demo_server();
  ConnectionTarget target = demo_server_target();
  target.limits = options.limits;
  ensure_demo_database(target);
  return target;
}

}  // namespace kq::tool
