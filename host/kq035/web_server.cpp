#include "host/kq035/web_server.h"

#include <httplib.h>
#include <pthread.h>
#include <signal.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cctype>
#include <ctime>
#include <map>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "data/datetime.h"
#include "host/kq035/access_token.h"
#include "host/kq035/listen_address.h"
#include "host/kq035/period.h"
#include "host/kq035/tool_error.h"
#include "host/kq035/web_assets.h"

namespace kq::tool {
namespace {

using httplib::Request;
using httplib::Response;
using Clock = std::chrono::steady_clock;

constexpr const char* token_cookie = "kq035_token";
constexpr double longest_period_days = 366;
constexpr std::size_t longest_employee_id = 256;

const char* const content_security_policy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; "
    "base-uri 'none'; form-action 'self'; frame-ancestors 'none'";

// A failure that the request gets as {"error": …} with its HTTP status.
class RequestError : public std::runtime_error {
 public:
  RequestError(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
  int status() const noexcept { return status_; }

 private:
  int status_;
};

std::string json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void answer_error(Response& response, int status, const std::string& message) {
  response.status = status;
  response.set_content(json_text({{"error", message}}) + "\n", "application/json; charset=utf-8");
}

// The tool's error lines start with "kq035: ": the API's messages do not need it.
std::string without_tool_prefix(const std::string& message) {
  return message.rfind("kq035: ", 0) == 0 ? message.substr(7) : message;
}

std::string presented_token(const Request& request) {
  const std::string authorization = request.get_header_value("Authorization");
  if (authorization.rfind("Bearer ", 0) == 0) return authorization.substr(7);
  const std::string cookies = request.get_header_value("Cookie");
  const std::string prefix = std::string(token_cookie) + "=";
  for (std::size_t at = 0; at < cookies.size();) {
    const std::size_t end = std::min(cookies.find(';', at), cookies.size());
    std::string cookie = cookies.substr(at, end - at);
    cookie.erase(0, cookie.find_first_not_of(' '));
    if (cookie.rfind(prefix, 0) == 0) return cookie.substr(prefix.size());
    at = end + 1;
  }
  return request.get_param_value("token");
}

std::string date_of(double datetime) { return datetime_to_text(datetime).substr(0, 10); }

// Whether the text has the form's shape, each '9' of the form a digit: "9999-99".
bool has_shape(const std::string& text, std::string_view form) {
  if (text.size() != form.size()) return false;
  for (std::size_t i = 0; i < form.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    if (form[i] == '9' ? !digit : text[i] != form[i]) return false;
  }
  return true;
}

// ?month=YYYY-MM, or ?from=YYYY-MM-DD&to=YYYY-MM-DD.
PeriodDates period_of(const Request& request) {
  constexpr std::string_view month_form = "9999-99", date_form = "9999-99-99";
  Period period;
  try {
    if (request.has_param("month")) {
      const std::string month = request.get_param_value("month");
      if (!has_shape(month, month_form)) throw ToolError("not a month (YYYY-MM): " + month);
      period = month_period(month);
    } else if (request.has_param("from") && request.has_param("to")) {
      const std::string from = request.get_param_value("from"), to = request.get_param_value("to");
      if (!has_shape(from, date_form) || !has_shape(to, date_form)) {
        throw ToolError("from and to must be dates, YYYY-MM-DD");
      }
      period = date_period(from, to);
    } else {
      throw ToolError("give the period as ?month=YYYY-MM or ?from=YYYY-MM-DD&to=YYYY-MM-DD");
    }
  } catch (const ToolError& error) {
    throw RequestError(400, error.what());
  }
  if (period.end - period.start >= longest_period_days) {
    throw RequestError(400, fmt::format("a period of at most {} days, please", longest_period_days));
  }
  return {date_of(period.start), date_of(period.end)};
}

bool names_no_period(const Request& request) {
  return !request.has_param("month") && !request.has_param("from") && !request.has_param("to") &&
         !request.has_param("year");
}

std::string employee_of(const Request& request) {
  const std::string employee = request.get_param_value("employee");
  if (employee.empty()) throw RequestError(400, "give the employee as ?employee=ID");
  if (employee.size() > longest_employee_id || employee.find('\0') != std::string::npos) {
    throw RequestError(400, "not an employee id");
  }
  return employee;
}

std::string refusal_message(int status) {
  switch (status) {
    case 404: return "no such page";
    case 413: return "the request is too large";
    case 414: return "the address is too long";
    default: return fmt::format("the request was refused ({})", status);
  }
}

// Seconds since 1970 as HTTP writes a date, in English whatever the locale: "Thu, 24 Dec 2026 14:02:20 GMT".
std::string http_date(std::int64_t seconds) {
  static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&time, &utc);
  return fmt::format("{}, {:02} {} {} {:02}:{:02}:{:02} GMT", days[utc.tm_wday], utc.tm_mday, months[utc.tm_mon],
                     utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
}

std::string download_name(const PeriodDates& period, const char* ending) {
  return fmt::format("attachment; filename=\"kq035-{}-{}.{}\"", period.from, period.to, ending);
}

class Routes {
 public:
  Routes(const WebServerSettings& settings, MonthJobs& jobs) : settings_(settings), jobs_(jobs) {}

  // Open streams end at their next turn.
  void stop() noexcept { stopping_ = true; }

  void install(httplib::Server& server) {
    server.set_pre_routing_handler([this](const Request& request, Response& response) { return admit(request, response); });
    server.set_post_routing_handler([](const Request&, Response& response) { add_safety_headers(response); });
    server.set_error_handler([](const Request&, Response& response) {
      if (response.body.empty()) answer_error(response, response.status, refusal_message(response.status));
    });
    server.set_exception_handler([](const Request&, Response& response, std::exception_ptr failure) {
      try {
        std::rethrow_exception(failure);
      } catch (const RequestError& error) {
        answer_error(response, error.status(), error.what());
      } catch (const ServerBusy& error) {
        answer_error(response, 503, error.what());
      } catch (const std::exception& error) {
        answer_error(response, 500, without_tool_prefix(error.what()));
      }
      add_safety_headers(response);
    });
    server.Get("/", [this](const Request& request, Response& response) {
      if (names_no_period(request) && !settings_.default_month.empty()) {
        response.set_redirect("/?month=" + settings_.default_month, 303);
        return;
      }
      send_asset(response, "index.html");
    });
    server.Get(R"(/(app\.js|style\.css))",
               [](const Request& request, Response& response) { send_asset(response, request.matches[1].str()); });
    server.Get("/api/health", [](const Request&, Response& response) {
      response.set_content(json_text({{"status", "ok"}}) + "\n", "application/json; charset=utf-8");
    });
    server.Get("/api/month", [this](const Request& request, Response& response) { month_document(request, response, false); });
    server.Get("/api/month.csv", [this](const Request& request, Response& response) { month_document(request, response, true); });
    server.Get("/api/month.xlsx", [this](const Request& request, Response& response) {
      const PeriodDates period = period_of(request);
      const std::string bytes = workbook_in_child(settings_.computations, period);
      response.set_header("Content-Disposition", download_name(period, "xlsx"));
      response.set_content(bytes, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    });
    server.Get("/api/month/rows", [this](const Request& request, Response& response) { month_rows(request, response); });
    server.Get("/api/year", [this](const Request& request, Response& response) { year_document(request, response); });
    server.Get("/api/explain", [this](const Request& request, Response& response) {
      const std::string text = explain_in_child(settings_.computations, employee_of(request), period_of(request));
      response.set_content(text, "application/json; charset=utf-8");
    });
  }

 private:
  httplib::Server::HandlerResponse admit(const Request& request, Response& response) const {
    if (settings_.token && !same_token(*settings_.token, presented_token(request))) {
      answer_error(response, 401, "this server needs its access token: open the address that kq035 serve printed");
      return httplib::Server::HandlerResponse::Handled;
    }
    // A page of another site may point a name of its own at 127.0.0.1 and so reach a loopback
    // server from the user's browser (DNS rebinding): without a token, only loopback names pass.
    if (!settings_.token && !names_loopback_host(request.get_header_value("Host"))) {
      answer_error(response, 403, "this server answers requests to 127.0.0.1, localhost or [::1] only");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (request.method != "GET" && request.method != "HEAD") {
      answer_error(response, 405, "only GET requests are served");
      response.set_header("Allow", "GET, HEAD");
      return httplib::Server::HandlerResponse::Handled;
    }
    // The token of the printed address becomes a cookie, and the address bar loses it.
    if (settings_.token && request.path == "/" && request.has_param("token")) {
      response.set_header("Set-Cookie", fmt::format("{}={}; Path=/; HttpOnly; SameSite=Strict", token_cookie, *settings_.token));
      response.set_redirect(request.has_param("month") && has_shape(request.get_param_value("month"), "9999-99")
                                ? "/?month=" + request.get_param_value("month")
                                : "/",
                            303);
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  }

  static void add_safety_headers(Response& response) {
    if (response.has_header("Content-Security-Policy")) return;
    response.set_header("Content-Security-Policy", content_security_policy);
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_header("Referrer-Policy", "no-referrer");
    response.set_header("X-Frame-Options", "DENY");
    response.set_header("Cache-Control", "no-store");
  }

  static void send_asset(Response& response, const std::string& name) {
    const WebAsset* asset = find_web_asset(name);
    if (asset == nullptr) throw RequestError(404, "no such file");
    response.set_content(asset->bytes.data(), asset->bytes.size(), std::string(asset->content_type));
  }

  // The period's computation for the request: ?again=1 asks for a new one.
  std::shared_ptr<MonthJob> month_job(const Request& request, const PeriodDates& period) {
    return jobs_.month(period, settings_.data_version(), request.get_param_value("again") == "1");
  }

  void month_document(const Request& request, Response& response, bool csv) {
    const PeriodDates period = period_of(request);
    const std::shared_ptr<MonthJob> job = month_job(request, period);
    const MonthJob::Documents documents = job->documents(Clock::now() + settings_.computations.month_limit);
    if (!documents.finished) throw RequestError(504, "the month is still being computed: try again shortly");
    if (!documents.error.empty()) throw RequestError(502, without_tool_prefix(documents.error));
    response.set_header("Last-Modified", http_date(job->started_at()));
    if (csv) {
      // ?bom=1: the UTF-8 byte-order mark first, as kq035 month --bom writes it for Excel.
      const bool byte_order_mark = request.get_param_value("bom") == "1";
      response.set_header("Content-Disposition", download_name(period, "csv"));
      response.set_content((byte_order_mark ? "\xEF\xBB\xBF" : "") + documents.csv, "text/csv; charset=utf-8");
    } else {
      response.set_content(documents.json, "application/json; charset=utf-8");
    }
  }

  // The month as lines of JSON, each row as soon as it is done: {"total": N}, then {"row": …}
  // per employee, and {"done": true} or {"error": …} last.
  void month_rows(const Request& request, Response& response) {
    const PeriodDates period = period_of(request);
    struct Stream {
      std::shared_ptr<MonthJob> job;
      std::size_t sent = 0;
      bool total_sent = false;
      Clock::time_point deadline;
    };
    auto stream = std::make_shared<Stream>(Stream{month_job(request, period), 0, false,
                                                  Clock::now() + settings_.computations.month_limit});
    response.set_chunked_content_provider("application/x-ndjson; charset=utf-8", [this, stream, period](std::size_t, httplib::DataSink& sink) {
      if (stopping_) return false;
      const MonthJob::Progress progress = stream->job->rows_after(stream->sent, std::min(stream->deadline, Clock::now() + std::chrono::seconds(1)));
      std::string text;
      if (!stream->total_sent && progress.total) {
        for (const std::string& warning : progress.warnings) text += json_text({{"warning", warning}}) + "\n";
        text += json_text({{"total", *progress.total}, {"from", period.from}, {"to", period.to},
                           {"computed_at", stream->job->started_at()}}) + "\n";
        stream->total_sent = true;
      }
      for (const std::string& row : progress.rows) text += "{\"row\":" + row + "}\n";
      stream->sent += progress.rows.size();
      const bool late = !progress.finished && Clock::now() >= stream->deadline;
      if (progress.finished || late) {
        const std::string error = late ? "the month took too long" : without_tool_prefix(progress.error);
        text += error.empty() ? std::string("{\"done\":true}\n") : json_text({{"error", error}}) + "\n";
      }
      if (!text.empty() && !sink.write(text.data(), text.size())) return false;
      if (progress.finished || late) sink.done();
      return true;
    });
  }

  // ?year=2007: what kq035 year --format json prints, kept while the data's version stands;
  // ?again=1 computes it anew.
  void year_document(const Request& request, Response& response) {
    const std::string text = request.get_param_value("year");
    if (!has_shape(text, "9999") || text < "0100") throw RequestError(400, "give the year as ?year=YYYY");
    const int year = std::stoi(text);
    const std::string version = settings_.data_version();
    std::unique_lock lock(years_mutex_);
    auto kept = years_.find(year);
    if (kept == years_.end() || kept->second.version != version || request.get_param_value("again") == "1") {
      lock.unlock();
      const auto started = std::chrono::system_clock::now();
      KeptYear computed{version, year_in_child(settings_.computations, year),
                        std::chrono::duration_cast<std::chrono::seconds>(started.time_since_epoch()).count()};
      lock.lock();
      kept = years_.insert_or_assign(year, std::move(computed)).first;
    }
    response.set_header("Last-Modified", http_date(kept->second.computed_at));
    response.set_content(kept->second.json, "application/json; charset=utf-8");
  }

  struct KeptYear {
    std::string version, json;
    std::int64_t computed_at;
  };

  const WebServerSettings& settings_;
  MonthJobs& jobs_;
  std::mutex years_mutex_;
  std::map<int, KeptYear> years_;
  std::atomic<bool> stopping_{false};
};

// Blocks the stop signals in every thread; one thread waits for them and stops the server.
class StopSignals {
 public:
  StopSignals() {
    sigemptyset(&signals_);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals_, signal);
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
  }
  void on_signal(std::function<void()> stop) {
    waiter_ = std::thread([this, stop = std::move(stop)] {
      int received = 0;
      sigwait(&signals_, &received);
      stop();
    });
  }
  ~StopSignals() {
    if (waiter_.joinable()) {
      pthread_kill(waiter_.native_handle(), SIGTERM);
      waiter_.join();
    }
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  sigset_t signals_{};
  std::thread waiter_;
};

}  // namespace

void serve_web(const WebServerSettings& settings, const std::function<void(int port)>& listening) {
  StopSignals signals;
  MonthJobs jobs(settings.computations);
  httplib::Server server;
  server.new_task_queue = [] { return new httplib::ThreadPool(16); };
  server.set_payload_max_length(4096);
  server.set_read_timeout(10);
  server.set_write_timeout(30);
  server.set_keep_alive_max_count(100);
  Routes routes(settings, jobs);
  routes.install(server);
  const int port = settings.address.port == 0 ? server.bind_to_any_port(settings.address.host)
                                              : (server.bind_to_port(settings.address.host, settings.address.port) ? settings.address.port : -1);
  if (port < 0) throw ToolError(fmt::format("cannot listen on {}:{}", settings.address.host, settings.address.port));
  listening(port);
  signals.on_signal([&server, &routes] {
    routes.stop();
    server.stop();
  });
  server.listen_after_bind();
}

}  // namespace kq::tool
