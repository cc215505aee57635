/*
 * Times the month as a forked `kq035 serve` answers it over HTTP against the same month printed by
 * the command-line tool, and the employee listing statements against a report at 15 jobs.
 * ServedMonth owns the child process and its token file; measure_serve_month holds one for its
 * whole run, throws away a first answer, then alternates the two ways of asking and puts the ratio
 * of their medians into the caller's Figures. run_serve_month builds the demo database before it
 * calls that, while measure_listing_share expects a filled database. A missing tool or a failed
 * command-line run ends a measurement with a printed line and leaves its figure untouched.
 */
#include "bench/bench_serve.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <stdexcept>
#include <thread>

#include "bench/bench_connection.h"
#include "bench/bench_options.h"
#include "bench/bench_process.h"
#include "bench/bench_server.h"
#include "bench/bench_stats.h"
#include "host/demo/demo_data.h"
#include "host/report_employees.h"

namespace kq::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char serve_database[] = "kq_bench_serve";

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// hardware_concurrency may answer 0 when it cannot tell, so the job count is held at 1 or more.
int core_count() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

std::string random_token() {
  static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  std::string token;
  // sizeof letters counts the closing zero byte, so the modulus is 62 and the index runs from 0 to
  // 61. The token is letters and digits alone and needs no quoting in the HTTP header.
  for (int i = 0; i < 32; ++i) token += letters[device() % (sizeof letters - 1)];
  return token;
}

// A `kq035 serve` on a free loopback port, stopped when this goes.
class ServedMonth {
 public:
  // Returns once the child has printed its address, so a month can be asked for as soon as the
  // object exists.
  ServedMonth(const std::string& tool, const std::string& socket, const std::string& database, int jobs)
      : token_(random_token()) {
    char path[] = "/tmp/kq035-bench-token.XXXXXX";
    // mkstemp writes the chosen name over the X's, which is why path is a writable array and is
    // copied to token_file_ only afterwards.
    const int file = mkstemp(path);
    if (file < 0 || write(file, token_.data(), token_.size()) != static_cast<ssize_t>(token_.size())) {
      throw std::runtime_error("cannot write the serve token");
    }
    close(file);
    token_file_ = path;
    // With port 0 in --listen the system picks the port, so the parent can learn it only from what
    // the child prints; this pipe carries the child's standard output.
    int output[2];
    if (pipe(output) != 0) throw std::runtime_error("cannot make a pipe");
    const std::vector<std::string> arguments{tool,   "serve",    "--listen", "127.0.0.1:0", "--token-file", token_file_,
                                             "--jobs", std::to_string(jobs), "--socket", socket,  "--user", "root",
                                             "--database", database};
    pid_ = fork();
    // In the child, standard output becomes the pipe and standard error is dropped. The argv
    // pointers lead into the strings of `arguments`, which stay in place until execv replaces the
    // process. execv comes back only on failure, and _exit then ends the child without running the
    // exit handlers or flushing the stdio buffers it inherited from the benchmark.
    if (pid_ == 0) {
      dup2(output[1], STDOUT_FILENO);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDERR_FILENO);
      close(output[0]);
      std::vector<char*> argv;
      for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    // The parent gives up its copy of the writing end; otherwise a child that ends without
    // printing would never bring end of file, and port_printed would wait for ever.
    close(output[1]);
    port_ = port_printed(output[0]);
    close(output[0]);
    // Port 0 means that the child ended early or that its first line held no address.
    if (port_ == 0) throw std::runtime_error("kq035 serve did not start");
  }
  ~ServedMonth() {
    // waitpid has no time limit: the destructor blocks until the server has ended, which also
    // leaves no zombie. The token file goes after that.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    std::remove(token_file_.c_str());
  }
  ServedMonth(const ServedMonth&) = delete;
  ServedMonth& operator=(const ServedMonth&) = delete;

  // Seconds from asking for a new computation of the month to the last byte of its JSON.
  double month_seconds() const {
    const auto start = Clock::now();
    const std::string answer = get("/api/month?month=2007-01&again=1");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // Another status throws instead of giving a time for an answer that is not the month.
    if (answer.rfind("HTTP/1.1 200", 0) != 0) throw std::runtime_error("kq035 serve did not answer the month");
    return seconds_since(start);
  }

 private:
  // The port of the address that serve prints first: "http://127.0.0.1:PORT/…".
  static int port_printed(int output) {
    std::string line;
    char c = 0;
    while (line.find('\n') == std::string::npos && read(output, &c, 1) == 1) line += c;
    const std::size_t colon = line.find(':', line.find("127.0.0.1"));
    return colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
  }

  // Sends one request on a new connection and reads until the server closes it. "Connection:
  // close" makes that the end of the answer, so no length has to be parsed.
  std::string get(const std::string& path) const {
    const int connection = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      close(connection);
      throw std::runtime_error("cannot reach kq035 serve");
    }
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token_ +
                                "\r\nConnection: close\r\n\r\n";
    send(connection, request.data(), request.size(), 0);
    std::string answer;
    char buffer[1 << 16];
    for (ssize_t got; (got = recv(connection, buffer, sizeof buffer, 0)) > 0;) {
      // Only the beginning is kept, enough for the status line; later bytes are received and
      // dropped, so the time still covers the whole transfer. If 20 bytes come first and 65536
      // next, both pieces are kept, since 20 is below 64, and what follows is not. The returned
      // text is therefore not the full JSON.
      if (answer.size() < 64) answer.append(buffer, static_cast<std::size_t>(got));
    }
    close(connection);
    return answer;
  }

  std::string token_, token_file_;
  pid_t pid_ = -1;
  int port_ = 0;
};

// Month, database, socket and job count match what the served side gets, so that the two times can
// be compared.
std::vector<std::string> json_month_arguments(const std::string& tool, const std::string& socket,
                                              const std::string& database, int jobs) {
  return {tool,     "month",    "--month", "2007-01", "--jobs", std::to_string(jobs), "--format", "json",
          "--socket", socket, "--user",  "root",    "--database", database};
}

}  // namespace

void measure_serve_month(const Options& options, const std::string& socket, const std::string& database,
                         int employees, Figures& figures) {
  const std::string tool = tool_path(options);
  const int jobs = core_count();
  report("\n== kq035 serve's month against kq035 month --format json, %d employees, --jobs %d\n", employees, jobs);
  if (access(tool.c_str(), X_OK) != 0) return report("  skipped: the tool is not built\n");
  // Lives until the function returns, so the same server process answers each repeat and is
  // stopped on the early return as well.
  const ServedMonth served(tool, socket, database, jobs);
  served.month_seconds();  // the server's first month also reads the data's version
  std::vector<double> serve_walls, command_line_walls;
  // The two ways take turns, so that a slow spell of the machine falls on both. A setting of 1
  // still gives 3 pairs.
  for (int repeat = 0; repeat < std::max(3, options.month_repeats); ++repeat) {
    serve_walls.push_back(served.month_seconds());
    const MonthSample printed = run_month_report(json_month_arguments(tool, socket, database, jobs), 0);
    if (printed.exit_status != 0) return report("  kq035 month failed (exit %d)\n", printed.exit_status);
    command_line_walls.push_back(printed.wall);
  }
  const Summary serve = summarize(serve_walls), command_line = summarize(command_line_walls);
  // Medians of 1.1 s served and 1.0 s printed give 1.100; above 1 the server is the slower way.
  figures.serve_cli_ratio = serve.median / command_line.median;
  report("  %-28s %s\n", "serve /api/month", describe(serve, 1, "s").c_str());
  report("  %-28s %s\n", "kq035 month --format json", describe(command_line, 1, "s").c_str());
  report("  serve_cli_ratio %.3f (goal <= 1.2)\n", figures.serve_cli_ratio);
}

int run_serve_month(const Options& options) {
  // Declared before the connection, so it is destroyed after it: the private server outlives its
  // client. It stays null when a socket was given, and that server is left running.
  std::unique_ptr<PrivateServer> server;
  if (options.socket.empty()) server = std::make_unique<PrivateServer>(options.server_options);
  const std::string socket = server ? server->socket() : options.socket;
  // Opened without a database name, because build_demo_database has yet to make the one that is
  // measured.
  const Connection admin(socket, "");
  demo::DemoOptions demo;
  demo.employees = options.employees;
  build_demo_database(admin, socket, serve_database, demo);
  Figures figures;
  measure_serve_month(options, socket, serve_database, options.employees, figures);
  if (options.json) std::printf("{\"serve_cli_ratio\": %.3f}\n", figures.serve_cli_ratio);
  return 0;
}

void measure_listing_share(const Options& options, const std::string& socket, int server_pid,
                           const std::string& database, int employees, Figures& figures) {
  const std::string tool = tool_path(options);
  report("\n== the employee listing in a report at 15 jobs, %d employees\n", employees);
  if (access(tool.c_str(), X_OK) != 0) return report("  skipped: the tool is not built\n");
  // The bounds are SQL literals that bring their own quotes: the first moment of January 2007 and
  // the first of February.
  const std::string listing = report_employees_statement("'2007-01-01 00:00:00'", "'2007-02-01 00:00:00'");
  std::vector<double> listing_walls, standing_walls, report_walls;
  for (int repeat = 0; repeat < std::max(3, options.month_repeats); ++repeat) {
    // Each repeat has a new connection, made before the clock is read so that connecting is not
    // part of the listing's time.
    const Connection connection(socket, database);
    auto start = Clock::now();
    if (!connection.execute_and_free(listing)) return report("  the listing was refused\n");
    listing_walls.push_back(seconds_since(start));
    start = Clock::now();
    if (!connection.execute_and_free(standing_employees_statement())) return report("  the listing was refused\n");
    standing_walls.push_back(seconds_since(start));
    const MonthSample sample = run_month_report(month_arguments(tool, socket, database, "snapshot", 15), server_pid);
    if (sample.exit_status != 0) return report("  kq035 month failed (exit %d)\n", sample.exit_status);
    report_walls.push_back(sample.wall);
  }
  const Summary listed = summarize(listing_walls), standing = summarize(standing_walls), reported = summarize(report_walls);
  // The workers wait only for the standing employees; the whole list is read by one of them.
  figures.list_share_15_jobs = standing.median / reported.median;
  report("  %-28s %s\n", "whole list (in a worker)", describe(listed, 1, "s").c_str());
  report("  %-28s %s\n", "standing list (before)", describe(standing, 1, "s").c_str());
  report("  %-28s %s\n", "report, 15 jobs", describe(reported, 1, "s").c_str());
  // A standing list of 0.02 s in a report of 2 s prints 0.0100. The share in brackets is printed
  // but not stored in the figures.
  report("  list_share_15_jobs %.4f (the whole list's share: %.4f)\n", figures.list_share_15_jobs,
         listed.median / reported.median);
}

}  // namespace kq::bench
