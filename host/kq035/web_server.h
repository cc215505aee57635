// kq035 serve: the month page, its files and the JSON API over HTTP (GET only). On loopback it
// serves anyone on this machine; elsewhere every request must carry the access token.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "host/kq035/listen_address.h"
#include "host/kq035/month_jobs.h"

namespace kq::tool {

struct WebServerSettings {
  ListenAddress address;
  std::optional<std::string> token;  // required beyond loopback
  ComputationSettings computations;
  std::string default_month;  // YYYY-MM: what the page opens without a period
  // The version of the data now: a kept month of another version is computed again.
  std::function<std::string()> data_version = [] { return std::string(); };
};

// Serves until SIGINT, SIGTERM or SIGHUP; `listening` is told the port once it is bound.
void serve_web(const WebServerSettings& settings, const std::function<void(int port)>& listening);

}  // namespace kq::tool
