// The web server's HTTP side, on GNU libmicrohttpd: a request head of at most 8 KiB that must
// arrive within a deadline, idle connections closed, connections bounded in total and per client
// address, every response whole (no ranges), HTTPS when given a certificate. Each connection has
// a thread of its own, so a handler may wait for a computation.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/kq035/file_descriptor.h"
#include "host/kq035/listen_address.h"

namespace kq::tool {

class HttpRequest {
 public:
  explicit HttpRequest(void* connection, std::string method, std::string path)
      : connection_(connection), method_(std::move(method)), path_(std::move(path)) {}
  const std::string& method() const noexcept { return method_; }
  const std::string& path() const noexcept { return path_; }
  // A query parameter, decoded; nothing when it is absent.
  std::optional<std::string> query(const char* name) const;
  std::string header(const char* name) const;
  std::string cookie(const char* name) const;
  // The query parameters but `left_out`, encoded again: "a=1&b=2".
  std::string query_without(const char* left_out) const;

 private:
  void* connection_;
  std::string method_, path_;
};

struct HttpReply {
  int status = 200;
  std::string content_type, body;
  std::vector<std::pair<std::string, std::string>> headers;
  // A body sent piece by piece: each call may wait and answers the next piece, nothing at the end.
  std::function<std::optional<std::string>()> stream;
  // A body kept elsewhere too (a month's document), sent from where it lies in place of `body`.
  std::shared_ptr<const std::string> shared_body = nullptr;
};

using HttpHandler = std::function<HttpReply(const HttpRequest&)>;

struct TlsPem {
  std::string certificate, key;
};

// A bound and listening socket (never shared with another process on the same port) and its port.
struct ListeningSocket {
  FileDescriptor socket;
  int port = 0;
};
ListeningSocket listen_on(const ListenAddress& address);

class HttpDaemon {
 public:
  HttpDaemon(ListeningSocket listening, HttpHandler handler, std::optional<TlsPem> tls);
  ~HttpDaemon();
  HttpDaemon(const HttpDaemon&) = delete;
  HttpDaemon& operator=(const HttpDaemon&) = delete;

  // Closes the listener at once, and every connection once the requests being answered are
  // (or the time given has passed).
  void stop(std::chrono::milliseconds answers_within) noexcept;

  class State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace kq::tool
