// serve: the month page in a browser. The server computes in child runs of this tool, which it
// starts with the same connection options (a password only through their environment).
#include <cstdio>

#include <fmt/format.h>

#include "host/kq035/access_token.h"
#include "host/kq035/commands.h"
#include "host/kq035/data_version.h"
#include "host/kq035/default_month.h"
#include "host/kq035/web_server.h"

namespace kq::tool {
namespace {

// How long a read of the data's version stands: a change of the data shows within this.
constexpr std::chrono::seconds data_checked_every{10};

// The options that make a child run of the tool reach the same server with the same module.
std::vector<std::string> child_options(const CommonOptions& options) {
  const ConnectionOptions& connection = options.connection;
  std::vector<std::string> arguments;
  const auto add = [&arguments](const char* name, const std::string& value) {
    if (!value.empty()) arguments.insert(arguments.end(), {name, value});
  };
  add("--host", connection.host);
  add("--socket", connection.socket);
  add("--user", connection.user);
  add("--database", connection.database);
  add("--defaults-file", connection.defaults_file);
  if (connection.port != 0) add("--port", std::to_string(connection.port));
  add("--module", options.module_path);
  add("--operator", options.operator_id);
  return arguments;
}

// The token printed inside the address, or read from a file: required on loopback too, where
// every user of this machine can connect.
std::string access_token(const ServeOptions& serve) {
  return serve.token_file.empty() ? random_token() : read_token_file(serve.token_file);
}

std::optional<TlsFiles> tls_files(const ServeOptions& serve) {
  if (serve.tls_cert.empty()) return std::nullopt;
  return TlsFiles{serve.tls_cert, serve.tls_key};
}

}  // namespace

int serve_command(const CommonOptions& options, const ServeOptions& serve) {
  WebServerSettings settings;
  settings.address = parse_listen_address(serve.listen);
  settings.token = access_token(serve);
  settings.tls = tls_files(serve);
  const ConnectionTarget target = resolve_target(options.connection);
  {
    const Connection check(target);  // a server that does not answer fails here, before anything is served
  }
  settings.computations.tool_arguments = child_options(options);
  if (target.password) settings.computations.environment.push_back("MYSQL_PWD=" + *target.password);
  settings.computations.month_jobs = serve.jobs;
  settings.computations.engine = report::engine_name(serve.engine);
  DataVersion data_version(target, data_checked_every);
  settings.data_version = [&data_version] { return data_version.current(); };
  DefaultMonth default_month(target, settings.data_version);
  settings.default_month = [&default_month] { return default_month.current(); };
  serve_web(settings, [&settings, &serve](int port) {
    const std::string url = url_of(settings.address, port, settings.tls.has_value()) + "/?month=" + settings.default_month();
    const bool token_in_url = serve.token_file.empty();
    print((token_in_url ? url + "&token=" + settings.token : url) + "\n");
    std::fflush(stdout);
    fmt::print(stderr, "kq035: serving the month page at {}: {} (Ctrl-C stops)\n", url,
               token_in_url ? "open the address above, which holds the access token"
                            : "requests need the token of " + serve.token_file);
    if (!settings.address.loopback && !settings.tls) {
      fmt::print(stderr, "kq035: warning: beyond loopback without --tls-cert and --tls-key, the access token and "
                         "the month travel the network in the clear\n");
    }
  });
  return 0;
}

}  // namespace kq::tool
