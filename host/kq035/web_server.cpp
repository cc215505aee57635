#include "host/kq035/web_server.h"

#include <pthread.h>
#include <signal.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cctype>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include <fmt/format.h>

#include "data/datetime.h"
#include "host/kq035/access_token.h"
#include "host/kq035/http_daemon.h"
#include "host/kq035/listen_address.h"
#include "host/kq035/period.h"
#include "host/kq035/tool_error.h"
#include "host/kq035/page_language.h"
#include "host/kq035/web_assets.h"
#include "report/employee_key.h"
#include "report/translation.h"

namespace kq::tool {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* token_cookie = "kq035_token";
constexpr double longest_period_days = 366;
constexpr const char* json_type = "application/json; charset=utf-8";

// Every text of a reply meant for a person is in the language of kq035 serve's locale.
std::string stopping_message() { return report::tr("the server is stopping"); }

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

HttpReply error_reply(int status, const std::string& message) {
  return {status, json_type, json_text({{"error", message}}) + "\n", {}, {}};
}

// The tool's error lines start with "kq035: ": the API's messages do not need it.
std::string without_tool_prefix(const std::string& message) {
  return message.rfind("kq035: ", 0) == 0 ? message.substr(7) : message;
}

// The header's token, else the address's (which a printed address brings even where the browser
// still has the cookie of an earlier server on this host), else the cookie's.
std::string presented_token(const HttpRequest& request) {
  const std::string authorization = request.header("Authorization");
  if (authorization.rfind("Bearer ", 0) == 0) return authorization.substr(7);
  if (const std::optional<std::string> token = request.query("token")) return *token;
  return request.cookie(token_cookie);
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
PeriodDates period_of(const HttpRequest& request) {
  constexpr std::string_view date_form = "9999-99-99";
  Period period;
  try {
    const auto month = request.query("month"), from = request.query("from"), to = request.query("to");
    if (month) {
      period = month_period(*month);
    } else if (from && to) {
      if (!has_shape(*from, date_form) || !has_shape(*to, date_form)) {
        throw ToolError(report::tr("from and to must be dates, YYYY-MM-DD"));
      }
      period = date_period(*from, *to);
    } else {
      throw ToolError(report::tr("give the period as ?month=YYYY-MM or ?from=YYYY-MM-DD&to=YYYY-MM-DD"));
    }
  } catch (const ToolError& error) {
    throw RequestError(400, error.what());
  }
  if (period.end - period.start >= longest_period_days) {
    throw RequestError(400, report::tr_format("a period of at most {days} days, please", fmt::arg("days", longest_period_days)));
  }
  return {date_of(period.start), date_of(period.end)};
}

bool names_no_period(const HttpRequest& request) {
  return !request.query("month") && !request.query("from") && !request.query("to") && !request.query("year");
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

// The employee's id as its exact bytes, from ?key= (the "key" of each row).
std::string employee_of(const HttpRequest& request) {
  const std::string key = request.query("key").value_or("");
  if (key.empty()) throw RequestError(400, report::tr("give the employee as ?key=KEY, the \"key\" of the employee's row"));
  if (!report::employee_of_key(key)) throw RequestError(400, report::tr("not an employee key"));
  return key;
}

std::string download_name(const PeriodDates& period, const char* ending) {
  return fmt::format("attachment; filename=\"kq035-{}-{}.{}\"", period.from, period.to, ending);
}

void add_safety_headers(HttpReply& reply) {
  reply.headers.insert(reply.headers.end(), {{"Content-Security-Policy", content_security_policy},
                                             {"X-Content-Type-Options", "nosniff"},
                                             {"Referrer-Policy", "no-referrer"},
                                             {"X-Frame-Options", "DENY"},
                                             {"Cache-Control", "no-store"}});
}

class Routes {
 public:
  Routes(const WebServerSettings& settings, MonthJobs& jobs) : settings_(settings), jobs_(jobs) {}

  // Waiting and later requests are answered that the server is stopping; open streams end.
  void stop() noexcept { stopping_ = true; }

  HttpReply answer(const HttpRequest& request) {
    HttpReply reply;
    try {
      std::optional<HttpReply> refusal = admitted(request);
      reply = refusal ? std::move(*refusal) : route(request);
    } catch (const RequestError& error) {
      reply = error_reply(error.status(), error.what());
    } catch (const ServerBusy& error) {
      reply = error_reply(503, error.what());
    } catch (const std::exception& error) {
      reply = stopping_ ? error_reply(503, stopping_message()) : error_reply(500, without_tool_prefix(error.what()));
    }
    add_safety_headers(reply);
    return reply;
  }

 private:
  // The refusal of a request that may not pass, or the token's redirect.
  std::optional<HttpReply> admitted(const HttpRequest& request) const {
    // A page of another site may point a name of its own at 127.0.0.1 and so reach a loopback
    // server from the user's browser (DNS rebinding): only loopback names pass there.
    if (settings_.address.loopback && !names_loopback_host(request.header("Host"))) {
      return error_reply(403, report::tr("this server answers requests to 127.0.0.1, localhost or [::1] only"));
    }
    if (!same_token(settings_.token, presented_token(request))) {
      return error_reply(401, report::tr("this server needs its access token: open the address that kq035 serve printed"));
    }
    if (request.method() != "GET" && request.method() != "HEAD") {
      HttpReply refusal = error_reply(405, report::tr("only GET requests are served"));
      refusal.headers.emplace_back("Allow", "GET, HEAD");
      return refusal;
    }
    // The token of the printed address becomes a cookie, and the address bar loses it.
    if (request.path() == "/" && request.query("token")) {
      const std::string rest = request.query_without("token");
      return HttpReply{303, "", "", {{"Set-Cookie", fmt::format("{}={}; Path=/; HttpOnly; SameSite=Strict", token_cookie, settings_.token)},
                                     {"Location", rest.empty() ? "/" : "/?" + rest}}, {}};
    }
    return std::nullopt;
  }

  HttpReply route(const HttpRequest& request) {
    const std::string& path = request.path();
    if (path == "/") {
      if (names_no_period(request)) {
        const std::string month = settings_.default_month();
        // The rest of the address (the language, the employee) stays: no period is among it.
        const std::string rest = request.query_without("month");
        if (!month.empty()) return {303, "", "", {{"Location", "/?month=" + month + (rest.empty() ? "" : "&" + rest)}}, {}};
      }
      return page(request);
    }
    if (path == "/app.js" || path == "/style.css") return asset(path.substr(1));
    if (path == "/api/health") return {200, json_type, json_text({{"status", "ok"}}) + "\n", {}, {}};
    if (stopping_) throw RequestError(503, stopping_message());
    if (path == "/api/month") return month_document(request, false);
    if (path == "/api/month.csv") return month_document(request, true);
    if (path == "/api/month.xlsx") return workbook(request);
    if (path == "/api/month/rows") return month_rows(request);
    if (path == "/api/year") return year_document(request);
    if (path == "/api/explain") return explanation(request);
    throw RequestError(404, report::tr("no such page"));
  }

  // The page in the language that the address or else the browser asks for.
  static HttpReply page(const HttpRequest& request) {
    const std::string language = page_language(request.query("lang"), request.header("Accept-Language"));
    return {200, std::string(find_web_asset("index.html")->content_type), page_in_language(language),
            {{"Content-Language", language}, {"Vary", "Accept-Language"}}, {}};
  }

  static HttpReply asset(const std::string& name) {
    const WebAsset* found = find_web_asset(name);
    if (found == nullptr) throw RequestError(404, report::tr("no such file"));
    return {200, std::string(found->content_type), std::string(found->bytes.data(), found->bytes.size()), {}, {}};
  }

  HttpReply explanation(const HttpRequest& request) {
    const std::string key = employee_of(request);
    const PeriodDates period = period_of(request);
    std::string text = explain_in_child(settings_.computations, key, period);
    if (stopping_) throw RequestError(503, stopping_message());
    return {200, json_type, std::move(text), {}, {}};
  }

  // The period's computation for the request: ?again=1 asks for a new one.
  std::shared_ptr<MonthJob> month_job(const HttpRequest& request, const PeriodDates& period) {
    return jobs_.month(period, settings_.data_version(), request.query("again") == "1");
  }

  HttpReply month_document(const HttpRequest& request, bool csv) {
    const PeriodDates period = period_of(request);
    const std::shared_ptr<MonthJob> job = month_job(request, period);
    MonthJob::Documents documents = job->documents(Clock::now() + settings_.computations.month_limit);
    if (stopping_) throw RequestError(503, stopping_message());
    if (!documents.finished) throw RequestError(504, report::tr("the month is still being computed: try again shortly"));
    if (!documents.error.empty()) throw RequestError(502, without_tool_prefix(documents.error));
    const std::pair<std::string, std::string> modified{"Last-Modified", http_date(job->started_at())};
    if (csv) {
      HttpReply reply{200, "text/csv; charset=utf-8", "", {{"Content-Disposition", download_name(period, "csv")}, modified}, {}};
      // ?bom=1: the UTF-8 byte-order mark first, as kq035 month --bom writes it for Excel.
      if (request.query("bom") == "1") {
        reply.body = "\xEF\xBB\xBF" + *documents.csv;
      } else {
        reply.shared_body = std::move(documents.csv);
      }
      return reply;
    }
    HttpReply reply{200, json_type, "", {modified}, {}};
    reply.shared_body = std::move(documents.json);
    return reply;
  }

  HttpReply workbook(const HttpRequest& request) {
    const PeriodDates period = period_of(request);
    std::string bytes = workbook_in_child(settings_.computations, period);
    if (stopping_) throw RequestError(503, stopping_message());
    return {200, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", std::move(bytes),
            {{"Content-Disposition", download_name(period, "xlsx")}}, {}};
  }

  // ?year=2007: what kq035 year --format json prints, kept while the data's version stands;
  // ?again=1 computes it anew.
  HttpReply year_document(const HttpRequest& request) {
    const std::string text = request.query("year").value_or("");
    if (!has_shape(text, "9999") || text < "0100") throw RequestError(400, report::tr("give the year as ?year=YYYY"));
    const int year = std::stoi(text);
    const std::string version = settings_.data_version();
    std::unique_lock lock(years_mutex_);
    auto kept = years_.find(year);
    if (kept == years_.end() || kept->second.version != version || request.query("again") == "1") {
      lock.unlock();
      const auto started = std::chrono::system_clock::now();
      KeptYear computed{version, year_in_child(settings_.computations, year),
                        std::chrono::duration_cast<std::chrono::seconds>(started.time_since_epoch()).count()};
      if (stopping_) throw RequestError(503, stopping_message());
      lock.lock();
      kept = years_.insert_or_assign(year, std::move(computed)).first;
    }
    return {200, json_type, kept->second.json, {{"Last-Modified", http_date(kept->second.computed_at)}}, {}};
  }

  // The month as lines of JSON, each row as soon as it is done: {"total": N}, then {"row": …}
  // per employee, and {"done": true} or {"error": …} last.
  HttpReply month_rows(const HttpRequest& request) {
    const PeriodDates period = period_of(request);
    struct Stream {
      std::shared_ptr<MonthJob> job;
      std::size_t sent = 0;
      bool total_sent = false, ended = false;
      Clock::time_point deadline;
    };
    auto stream = std::make_shared<Stream>(Stream{month_job(request, period), 0, false, false,
                                                  Clock::now() + settings_.computations.month_limit});
    HttpReply reply{200, "application/x-ndjson; charset=utf-8", "", {}, {}};
    reply.stream = [this, stream, period]() -> std::optional<std::string> {
      std::string text;
      while (text.empty() && !stream->ended) {
        if (stopping_) {
          stream->ended = true;
          return json_text({{"error", stopping_message()}}) + "\n";
        }
        const MonthJob::Progress progress =
            stream->job->rows_after(stream->sent, std::min(stream->deadline, Clock::now() + std::chrono::milliseconds(250)));
        if (!stream->total_sent && progress.total) {
          for (const std::string& warning : progress.warnings) text += json_text({{"warning", warning}}) + "\n";
          text += json_text({{"total", *progress.total}, {"from", period.from}, {"to", period.to},
                             {"computed_at", stream->job->started_at()}}) + "\n";
          stream->total_sent = true;
        }
        for (const std::string& row : progress.rows) text += "{\"row\":" + row + "}\n";
        stream->sent += progress.rows.size();
        const bool late = !progress.finished && Clock::now() >= stream->deadline;
        if ((progress.finished || late) && !stopping_) {
          const std::string error = late ? report::tr("the month took too long") : without_tool_prefix(progress.error);
          text += error.empty() ? std::string("{\"done\":true}\n") : json_text({{"error", error}}) + "\n";
          stream->ended = true;
        }
      }
      if (text.empty()) return std::nullopt;
      return text;
    };
    return reply;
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

// Blocks the stop signals in every thread started after it; wait() answers once one comes.
class StopSignals {
 public:
  StopSignals() {
    sigemptyset(&signals_);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals_, signal);
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
  }
  void wait() const {
    int received = 0;
    sigwait(&signals_, &received);
  }

 private:
  sigset_t signals_{};
};

// The file's bytes; `refusal` (a message of the catalog with {path}) says that it cannot be read.
std::string file_text(const std::string& path, const char* refusal) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  if (!file || !(text << file.rdbuf())) throw ToolError(report::tr_format(refusal, fmt::arg("path", path)));
  return text.str();
}

}  // namespace

void serve_web(const WebServerSettings& settings, const std::function<void(int port)>& listening) {
  std::optional<TlsPem> tls;
  if (settings.tls) {
    tls = TlsPem{file_text(settings.tls->certificate, N_("cannot read the certificate {path}")),
                 file_text(settings.tls->key, N_("cannot read the key {path}"))};
  }
  const StopSignals signals;
  MonthJobs jobs(settings.computations);
  Routes routes(settings, jobs);
  ListeningSocket listener = listen_on(settings.address);
  const int port = listener.port;
  HttpDaemon daemon(std::move(listener), [&routes](const HttpRequest& request) { return routes.answer(request); }, std::move(tls));
  listening(port);
  signals.wait();
  routes.stop();
  settings.computations.children->stop_all();
  daemon.stop(std::chrono::milliseconds(1500));
}

}  // namespace kq::tool
