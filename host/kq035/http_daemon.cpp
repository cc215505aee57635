/*
 * Runs an HTTP or HTTPS server around one handler function. listen_on binds the socket first;
 * HttpDaemon takes it over and starts the library, which calls back into State from its own
 * threads. For a request, State::on_request builds an HttpRequest, calls the handler and turns its
 * HttpReply into a library response, streamed or whole. State also keeps a table of connections
 * under one mutex: the callbacks update it, a watcher thread reads it to cut off late request
 * heads, and stop() reads it to wait for answers in progress. State must outlive the library's
 * daemon, because the callbacks hold a plain pointer to it.
 */
#include "host/kq035/http_daemon.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "host/kq035/tool_error.h"
#include "report/translation.h"

namespace kq::tool {
namespace {

using Clock = std::chrono::steady_clock;

// A connection's memory holds its request head and the response's head: a head of 8 KiB does
// not fit, and the connection is answered 431 (or, a little short of it, closed).
constexpr std::size_t connection_memory = 8 * 1024;
constexpr unsigned connections_in_all = 128, connections_per_address = 16;
constexpr unsigned idle_seconds = 15;
// Separate from the idle limit because a client that sends a byte now and then is not idle. It
// also ends a kept-alive connection that sends no new head within 10 seconds of its last answer.
constexpr auto head_deadline = std::chrono::seconds(10);
constexpr std::size_t stack_size = 256 * 1024;

MHD_Connection* as_connection(void* connection) { return static_cast<MHD_Connection*>(connection); }

// Works byte by byte: "a b&c" becomes "a%20b%26c". The cast keeps std::isalnum defined for bytes
// of 0x80 and above, where char may be negative.
std::string percent_encoded(std::string_view text) {
  std::string encoded;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) != 0 || c == '-' || c == '_' || c == '.' || c == '~') {
      encoded += c;
    } else {
      encoded += fmt::format("%{:02X}", byte);
    }
  }
  return encoded;
}

// The body of a streamed reply, handed to the library piece by piece.
struct Stream {
  std::function<std::optional<std::string>()> next;
  std::string pending;
  std::size_t sent = 0;
};

// Fills the library's buffer from the current piece and fetches another when that is used up. A
// piece of 40000 bytes with room for 16384 goes out in calls of 16384, 16384 and 7232 bytes.
ssize_t read_stream(void* cls, uint64_t, char* buffer, size_t room) {
  auto& stream = *static_cast<Stream*>(cls);
  // A loop, because an empty piece leaves both sides at 0: next is then asked again instead of
  // reporting 0 bytes.
  while (stream.sent == stream.pending.size()) {
    std::optional<std::string> piece;
    try {
      piece = stream.next();
    } catch (...) {
      // An exception must not pass through the C library; this ends the connection, so the client
      // sees a broken body rather than a complete one.
      return MHD_CONTENT_READER_END_WITH_ERROR;
    }
    if (!piece) return MHD_CONTENT_READER_END_OF_STREAM;
    stream.pending = std::move(*piece);
    stream.sent = 0;
  }
  const std::size_t count = std::min(room, stream.pending.size() - stream.sent);
  std::memcpy(buffer, stream.pending.data() + stream.sent, count);
  stream.sent += count;
  return static_cast<ssize_t>(count);
}

// The reply's body, sent without a copy: the response holds a share of it until it goes.
MHD_Response* whole_body_response(HttpReply& reply) {
  using Body = std::shared_ptr<const std::string>;
  // The shared pointer itself lives on the heap, so that the library can carry it as a void* and
  // the callback can drop the share. shared_body wins over body when both are set.
  auto* body = new Body(reply.shared_body ? std::move(reply.shared_body) : std::make_shared<const std::string>(std::move(reply.body)));
  // The library only reads the buffer.
  MHD_Response* response = MHD_create_response_from_buffer_with_free_callback_cls(
      (*body)->size(), const_cast<char*>((*body)->data()), [](void* cls) { delete static_cast<Body*>(cls); }, body);
  if (response == nullptr) delete body;
  return response;
}

// Moves the stream or body out of the reply, leaving the status for the caller to use afterwards.
// A stream comes before shared_body and body; its length is unknown, so HTTP/1.1 clients get it in
// chunks.
MHD_Response* response_of(HttpReply& reply) {
  MHD_Response* response =
      reply.stream ? MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 16 * 1024, read_stream,
                                                       new Stream{std::move(reply.stream), {}, 0},
                                                       [](void* cls) { delete static_cast<Stream*>(cls); })
                   : whole_body_response(reply);
  if (response == nullptr) return nullptr;
  if (!reply.content_type.empty()) MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.content_type.c_str());
  for (const auto& [name, value] : reply.headers) MHD_add_response_header(response, name.c_str(), value.c_str());
  return response;
}

}  // namespace

std::optional<std::string> HttpRequest::query(const char* name) const {
  const char* value = nullptr;
  std::size_t size = 0;
  if (MHD_lookup_connection_value_n(as_connection(connection_), MHD_GET_ARGUMENT_KIND, name, std::strlen(name), &value,
                                    &size) != MHD_YES) {
    return std::nullopt;
  }
  return value == nullptr ? std::string() : std::string(value, size);
}

std::string HttpRequest::header(const char* name) const {
  const char* value = MHD_lookup_connection_value(as_connection(connection_), MHD_HEADER_KIND, name);
  return value == nullptr ? std::string() : value;
}

std::string HttpRequest::cookie(const char* name) const {
  const char* value = MHD_lookup_connection_value(as_connection(connection_), MHD_COOKIE_KIND, name);
  return value == nullptr ? std::string() : value;
}

// Values arrive decoded, so each is encoded again: "a=x%26y&b=2" without b gives "a=x%26y", not a
// text with a second "&". A parameter without "=" is kept without it.
std::string HttpRequest::query_without(const char* left_out) const {
  struct Walk {
    const char* left_out;
    std::string text;
  } walk{left_out, {}};
  MHD_get_connection_values_n(
      as_connection(connection_), MHD_GET_ARGUMENT_KIND,
      [](void* cls, MHD_ValueKind, const char* key, size_t key_size, const char* value, size_t value_size) {
        auto& kept = *static_cast<Walk*>(cls);
        // MHD_YES goes on to the next parameter; MHD_NO would end the walk and lose the rest.
        if (std::string_view(key, key_size) == kept.left_out) return MHD_YES;
        if (!kept.text.empty()) kept.text += '&';
        kept.text += percent_encoded({key, key_size});
        if (value != nullptr) kept.text += "=" + percent_encoded({value, value_size});
        return MHD_YES;
      },
      &walk);
  return walk.text;
}

namespace {

std::string cannot_listen(const std::string& where, const char* reason) {
  return report::tr_format("cannot listen on {address}: {reason}", fmt::arg("address", where), fmt::arg("reason", reason));
}

}  // namespace

ListeningSocket listen_on(const ListenAddress& address) {
  sockaddr_storage storage{};
  socklen_t size = 0;
  const bool v6 = address.host.find(':') != std::string::npos;
  if (v6) {
    auto& in6 = reinterpret_cast<sockaddr_in6&>(storage);
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(static_cast<uint16_t>(address.port));
    inet_pton(AF_INET6, address.host.c_str(), &in6.sin6_addr);
    size = sizeof in6;
  } else {
    auto& in4 = reinterpret_cast<sockaddr_in&>(storage);
    in4.sin_family = AF_INET;
    in4.sin_port = htons(static_cast<uint16_t>(address.port));
    inet_pton(AF_INET, address.host.c_str(), &in4.sin_addr);
    size = sizeof in4;
  }
  FileDescriptor listener(socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const std::string where = fmt::format("{}:{}", v6 ? "[" + address.host + "]" : address.host, address.port);
  if (!listener.open()) throw ToolError(cannot_listen(where, std::strerror(errno)));
  // Restarting at once on the same port is allowed (TIME_WAIT); sharing a port with a running
  // server is not: no SO_REUSEPORT.
  const int yes = 1;
  setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  if (v6) setsockopt(listener.get(), IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
  if (bind(listener.get(), reinterpret_cast<const sockaddr*>(&storage), size) != 0 || listen(listener.get(), 64) != 0) {
    throw ToolError(cannot_listen(where, errno == EADDRINUSE ? report::tr("address already in use") : std::strerror(errno)));
  }
  // getsockname reads this as the room available, so it is set back to the full size. The answer
  // matters for port 0, where the system has picked the port.
  size = sizeof storage;
  getsockname(listener.get(), reinterpret_cast<sockaddr*>(&storage), &size);
  const int port = ntohs(v6 ? reinterpret_cast<sockaddr_in6&>(storage).sin6_port : reinterpret_cast<sockaddr_in&>(storage).sin_port);
  return {std::move(listener), port};
}

// The connections and whether each is waiting for a request head, and since when; a watcher
// shuts down those whose head is late (the library then closes them).
class HttpDaemon::State {
 public:
  explicit State(HttpHandler handler) : handler_(std::move(handler)) {}

  // A new connection counts as waiting from this notification on, so a client that sends nothing
  // is timed too. Without a known descriptor it gets -1, which the watcher passes over.
  static void on_connection(void* cls, MHD_Connection* connection, void**, MHD_ConnectionNotificationCode code) {
    auto& state = *static_cast<State*>(cls);
    const std::lock_guard lock(state.mutex_);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
      state.connections_[connection] = {info == nullptr ? -1 : info->connect_fd, Clock::now(), true};
    } else {
      state.connections_.erase(connection);
    }
  }

  // The connection may carry another request, so its clock starts again for the next head; the
  // notification wakes wait_for_answers.
  static void on_completed(void* cls, MHD_Connection* connection, void**, MHD_RequestTerminationCode) {
    auto& state = *static_cast<State*>(cls);
    state.waiting_for_head(connection, true);
    state.changed_.notify_all();
  }

  // Waits until no request is being answered, or the deadline.
  void wait_for_answers(Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    changed_.wait_until(lock, deadline, [this] {
      return std::all_of(connections_.begin(), connections_.end(), [](const auto& entry) { return entry.second.waiting; });
    });
  }

  // Called first when the head has been read, with *request_state null; the whole reply is queued
  // in that call. The pointer stored there is a mark for later calls of the same request and is
  // not read as a State.
  static MHD_Result on_request(void* cls, MHD_Connection* connection, const char* url, const char* method,
                               const char*, const char*, size_t*, void** request_state) {
    auto& state = *static_cast<State*>(cls);
    if (*request_state != nullptr) return MHD_NO;  // a body, which no route takes: refused before it
    *request_state = &state;
    // From here the watcher leaves the connection alone, however long the handler takes, and
    // wait_for_answers counts it.
    state.waiting_for_head(connection, false);
    HttpReply reply;
    try {
      reply = state.handler_(HttpRequest(connection, method, url));
    } catch (...) {
      return MHD_NO;
    }
    MHD_Response* response = response_of(reply);
    if (response == nullptr) return MHD_NO;
    const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
    // Gives up this function's reference; a queued response keeps another until it has been sent.
    MHD_destroy_response(response);
    return queued;
  }

  void watch_heads() {
    watcher_ = std::thread([this] {
      std::unique_lock lock(mutex_);
      while (!stopping_) {
        // Releases the mutex while it waits, so the callbacks can get in. With a check at least
        // every 250 ms, a late head is cut off about 10 to 10.25 seconds after its clock started.
        changed_.wait_for(lock, std::chrono::milliseconds(250));
        const auto late = Clock::now() - head_deadline;
        for (auto& [connection, entry] : connections_) {
          if (entry.waiting && entry.since < late && entry.fd >= 0) {
            // shutdown, not close: the library owns the descriptor and closes it. The -1 keeps a
            // later round from shutting it down again.
            shutdown(entry.fd, SHUT_RDWR);
            entry.fd = -1;
          }
        }
      }
    });
  }

  // Setting the flag under the mutex means the watcher cannot miss the notification between its
  // test and its wait. A second call finds nothing to join.
  void stop_watching() noexcept {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    if (watcher_.joinable()) watcher_.join();
  }

  MHD_Daemon* daemon = nullptr;
  // Kept here because the library is given pointers into these strings.
  TlsPem tls;

 private:
  struct Entry {
    int fd;
    Clock::time_point since;
    bool waiting;
  };

  void waiting_for_head(MHD_Connection* connection, bool waiting) {
    const std::lock_guard lock(mutex_);
    const auto found = connections_.find(connection);
    if (found == connections_.end()) return;
    found->second.waiting = waiting;
    found->second.since = Clock::now();
  }

  HttpHandler handler_;
  std::mutex mutex_;
  std::condition_variable changed_;  // a request answered, or stopping
  std::map<MHD_Connection*, Entry> connections_;
  bool stopping_ = false;
  std::thread watcher_;
};

HttpDaemon::HttpDaemon(ListeningSocket listening, HttpHandler handler, std::optional<TlsPem> tls)
    : state_(std::make_unique<State>(std::move(handler))) {
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_THREAD_PER_CONNECTION | MHD_USE_POLL | MHD_USE_ITC;
  if (tls) {
    flags |= MHD_USE_TLS;
    state_->tls = std::move(*tls);
  }
  // From here the descriptor has no owner object: a failed start closes it below, and otherwise
  // stop() does.
  const int fd = listening.socket.release();
  State* state = state_.get();
  state_->daemon = MHD_start_daemon(
      flags, 0, nullptr, nullptr, &State::on_request, state, MHD_OPTION_LISTEN_SOCKET, fd,
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, connection_memory, MHD_OPTION_CONNECTION_LIMIT, connections_in_all,
      MHD_OPTION_PER_IP_CONNECTION_LIMIT, connections_per_address, MHD_OPTION_CONNECTION_TIMEOUT, idle_seconds,
      MHD_OPTION_THREAD_STACK_SIZE, stack_size, MHD_OPTION_NOTIFY_CONNECTION, &State::on_connection, state,
      MHD_OPTION_NOTIFY_COMPLETED, &State::on_completed, state,
      // Without TLS the list ends here.
      tls ? MHD_OPTION_HTTPS_MEM_CERT : MHD_OPTION_END, state_->tls.certificate.c_str(), MHD_OPTION_HTTPS_MEM_KEY,
      state_->tls.key.c_str(), MHD_OPTION_END);
  if (state_->daemon == nullptr) {
    close(fd);
    throw ToolError(tls ? report::tr("cannot start the HTTPS server: is the certificate and key pair valid?")
                        : report::tr("cannot start the web server"));
  }
  state_->watch_heads();
}

HttpDaemon::~HttpDaemon() { stop(std::chrono::milliseconds(0)); }

// The order matters: no new connections first, then the wait for answers, then the watcher, then
// the library, whose closing callbacks still use State. Clearing the pointer makes the
// destructor's call after an explicit stop do nothing.
void HttpDaemon::stop(std::chrono::milliseconds answers_within) noexcept {
  if (state_->daemon == nullptr) return;
  const MHD_socket listener = MHD_quiesce_daemon(state_->daemon);
  if (listener != MHD_INVALID_SOCKET) close(listener);
  state_->wait_for_answers(Clock::now() + answers_within);
  state_->stop_watching();
  MHD_stop_daemon(std::exchange(state_->daemon, nullptr));
}

}  // namespace kq::tool
