// kq035 serve: the month page, its files and the JSON API over HTTP or HTTPS (GET only). Every
// request must carry the access token, on loopback too: other users of this machine reach
// loopback as well.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "host/kq035/listen_address.h"
#include "host/kq035/month_jobs.h"

namespace kq::tool {

struct TlsFiles {
  std::string certificate, key;  // PEM files
};

struct WebServerSettings {
  ListenAddress address;
  std::string token;
  std::optional<TlsFiles> tls;
  ComputationSettings computations;
  // YYYY-MM: what the page opens without a period, as of the request.
  std::function<std::string()> default_month = [] { return std::string(); };
  // The version of the data now: a kept month of another version is computed again.
  std::function<std::string()> data_version = [] { return std::string(); };
};

// Serves until SIGINT, SIGTERM or SIGHUP, which end every computation; `listening` is told the
// port once it is bound.
void serve_web(const WebServerSettings& settings, const std::function<void(int port)>& listening);

}  // namespace kq::tool
