/*
 * Turns "ADDRESS:PORT" into a ListenAddress and back into a URL, and decides whether a host is
 * this machine's loopback. Parsing and the Host check share is_loopback, which takes literal
 * addresses and looks up no name.
 */
#include "host/kq035/listen_address.h"

#include <arpa/inet.h>

#include <charconv>

#include "host/kq035/tool_error.h"
#include "report/translation.h"

namespace kq::tool {
namespace {

[[noreturn]] void refuse(const std::string& text) {
  throw ToolError(report::tr_format("--listen {text}: give ADDRESS:PORT, such as 127.0.0.1:8035 or [::1]:8035", fmt::arg("text", text)));
}

bool is_loopback(const std::string& host, bool& valid) {
  in_addr v4{};
  in6_addr v6{};
  valid = true;
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  valid = false;
  return false;
}

}  // namespace

ListenAddress parse_listen_address(const std::string& text) {
  // The last colon splits, so "[::1]:8035" gives "[::1]" and "8035"; "::1:8035" leaves a host with
  // colons but no brackets and is refused.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos) refuse(text);
  std::string host = text.substr(0, colon);
  const std::string port_text = text.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string::npos) {
    refuse(text);
  }
  if (host == "localhost") host = "127.0.0.1";
  int port = -1;
  const auto [end, error] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  // The number must fill the text: "80x" stops early, an empty port is an error and "-1" is out of
  // range.
  if (error != std::errc() || end != port_text.data() + port_text.size() || port < 0 || port > 65535) refuse(text);
  bool valid = false;
  const bool loopback = is_loopback(host, valid);
  if (!valid) refuse(text);
  return {host, port, loopback};
}

bool names_loopback_host(const std::string& host_header) {
  std::string host = host_header;
  if (!host.empty() && host.front() == '[') {
    const std::size_t end = host.find(']');
    if (end == std::string::npos || (end + 1 != host.size() && host[end + 1] != ':')) return false;
    host = host.substr(1, end - 1);
  } else if (const std::size_t colon = host.find(':'); colon != std::string::npos) {
    host = host.substr(0, colon);
  }
  if (host == "localhost") return true;
  bool valid = false;
  // A host that is no literal address gives false, so valid is not needed.
  return is_loopback(host, valid);
}

// The port comes separately because address.port may be 0 while the socket has a real one.
std::string url_of(const ListenAddress& address, int port, bool https) {
  const bool v6 = address.host.find(':') != std::string::npos;
  return (https ? "https://" : "http://") + (v6 ? "[" + address.host + "]" : address.host) + ":" + std::to_string(port);
}

}  // namespace kq::tool
