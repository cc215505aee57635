// Where the web server listens: "HOST:PORT" with an IPv4 or a bracketed IPv6 address (or
// "localhost"), and whether that is loopback only.
#pragma once

#include <string>

namespace kq::tool {

struct ListenAddress {
  std::string host;  // the literal address, without brackets
  int port = 0;      // 0: any free port
  bool loopback = false;
};

ListenAddress parse_listen_address(const std::string& text);

// Whether a request's Host header ("127.0.0.1:8035", "localhost", "[::1]:8035") names this
// machine's loopback.
bool names_loopback_host(const std::string& host_header);

// "http://127.0.0.1:8035" or "https://[::1]:8035".
std::string url_of(const ListenAddress& address, int port, bool https);

}  // namespace kq::tool
