#include "bench/bench_statement_shapes.h"

#include <mysql.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "bench/bench_bare_read.h"
#include "bench/bench_connection.h"
#include "bench/bench_counters.h"
#include "bench/bench_figures.h"
#include "bench/bench_options.h"
#include "bench/bench_process.h"
#include "bench/bench_server_statements.h"

namespace kq::bench {
namespace {

constexpr char first_day[] = "2007-01-01";
constexpr char last_day[] = "2007-01-31";
// The report's chunk of employees per in-list statement.
constexpr std::size_t chunk_size = 256;
// Chunks read by a shape that scans the whole table for each: its figures are scaled from these.
constexpr std::size_t sampled_chunks = 4;
constexpr int least_repeats = 7;

// What every shape reads for: the month's employees with punches in the server's order, the
// categories, the parts of the report's statement and the table's primary keys.
struct Month {
  std::vector<std::string> employee_literals, category_literals;
  PunchParts parts;
  long long first_key = 0, last_key = 0;
};

std::string quoted(const std::string& text) { return "'" + text + "'"; }

Month month_of(const Connection& database) {
  Month month;
  for (const Row& row : database.rows(month_punch_employees(first_day, last_day))) {
    month.employee_literals.push_back(quoted(row.at(0)));
  }
  for (const Row& row : database.rows(punch_category_ids())) month.category_literals.push_back(quoted(row.at(0)));
  month.parts = punch_parts(month.category_literals, first_day, last_day);
  const std::vector<Row> span = database.rows(punch_key_span());
  month.first_key = std::stoll(span.at(0).at(0));
  month.last_key = std::stoll(span.at(0).at(1));
  return month;
}

std::vector<std::vector<std::string>> chunks_of(const std::vector<std::string>& literals) {
  std::vector<std::vector<std::string>> chunks;
  for (std::size_t first = 0; first < literals.size(); first += chunk_size) {
    const auto begin = literals.begin() + static_cast<std::ptrdiff_t>(first);
    chunks.emplace_back(begin, begin + static_cast<std::ptrdiff_t>(std::min(chunk_size, literals.size() - first)));
  }
  return chunks;
}

// The rows a shape gave, from the report's columns on: their number, a digest of them in their
// order and one of them in any order.
struct Digest {
  long long rows = 0;
  std::uint64_t ordered = 1469598103934665603ull, unordered = 0;

  void add(MYSQL_ROW row, const unsigned long* lengths, unsigned first, unsigned fields) {
    std::uint64_t hash = 1469598103934665603ull;
    for (unsigned i = first; i < fields; ++i) {
      const std::string_view field = row[i] == nullptr ? std::string_view("\xff") : std::string_view(row[i], lengths[i]);
      for (const char byte : field) hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ull;
      hash = (hash ^ 0x1f) * 1099511628211ull;
    }
    ordered = (ordered ^ hash) * 1099511628211ull;
    unordered += hash * 0x9e3779b97f4a7c15ull + 1;
    ++rows;
  }
};

// One statement's rows read one by one from the server (mysql_use_result), none kept.
class Stream {
 public:
  Stream(MYSQL* connection, const std::string& statement) : connection_(connection) {
    if (mysql_real_query(connection, statement.data(), statement.size()) != 0) fail("refused");
    result_.reset(mysql_use_result(connection));
    if (!result_) fail("gave no rows");
    fields_ = mysql_num_fields(result_.get());
  }

  bool next() {
    row_ = mysql_fetch_row(result_.get());
    if (row_ == nullptr && mysql_errno(connection_) != 0) fail("failed");
    lengths_ = row_ == nullptr ? nullptr : mysql_fetch_lengths(result_.get());
    return row_ != nullptr;
  }
  std::string_view field(unsigned i) const { return {row_[i], lengths_[i]}; }
  void add_to(Digest& digest, unsigned first) const { digest.add(row_, lengths_, first, fields_); }

 private:
  [[noreturn]] void fail(const char* what) const {
    throw std::runtime_error(std::string("a shape's statement ") + what + ": " + mysql_error(connection_));
  }

  struct Free {
    void operator()(MYSQL_RES* result) const { mysql_free_result(result); }
  };
  MYSQL* connection_;
  std::unique_ptr<MYSQL_RES, Free> result_;
  unsigned fields_ = 0;
  MYSQL_ROW row_ = nullptr;
  unsigned long* lengths_ = nullptr;
};

void read_into(Digest& digest, const Connection& connection, const std::string& statement, unsigned first = 0) {
  Stream stream(connection.get(), statement);
  while (stream.next()) stream.add_to(digest, first);
}

// The spans' rows merged by their sort keys: the employee's, the time's (both the collation's
// own, compared as bytes) and the primary key.
void merge_into(Digest& digest, std::vector<std::unique_ptr<Stream>>& streams) {
  const auto after = [&streams](std::size_t a, std::size_t b) {
    const Stream &x = *streams[a], &y = *streams[b];
    if (const int order = x.field(0).compare(y.field(0)); order != 0) return order > 0;
    if (const int order = x.field(1).compare(y.field(1)); order != 0) return order > 0;
    return std::stoll(std::string(x.field(2))) > std::stoll(std::string(y.field(2)));
  };
  std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(after)> next(after);
  for (std::size_t i = 0; i < streams.size(); ++i) {
    if (streams[i]->next()) next.push(i);
  }
  while (!next.empty()) {
    const std::size_t i = next.top();
    next.pop();
    streams[i]->add_to(digest, 3);
    if (streams[i]->next()) next.push(i);
  }
}

struct ShapeRead {
  Digest digest;
  double fraction = 1;  // of the month's chunks read
  std::string explained;  // a statement of the shape, to EXPLAIN
};

using Reader = std::function<ShapeRead(const std::string& socket, const std::string& database, const Month& month)>;

struct StatementShape {
  const char* name;
  bool reports_columns;  // its rows hold the report's columns, to be compared with the report's
  Reader read;
};

// The shapes that the others are measured against: the bare read, the report's own.
constexpr std::size_t bare_shape = 0, report_shape = 2;

ShapeRead by_chunks(const std::string& socket, const std::string& database, const Month& month,
                    const std::function<std::string(const std::vector<std::string>&)>& statement_of,
                    std::size_t at_most) {
  const Connection connection(socket, database);
  const std::vector<std::vector<std::string>> chunks = chunks_of(month.employee_literals);
  ShapeRead read;
  const std::size_t count = std::min(at_most, chunks.size());
  for (std::size_t c = 0; c < count; ++c) read_into(read.digest, connection, statement_of(chunks[c]));
  read.fraction = static_cast<double>(count) / static_cast<double>(chunks.size());
  read.explained = statement_of(chunks.front());
  return read;
}

ShapeRead in_one(const std::string& socket, const std::string& database, const std::string& statement,
                 const std::string& setting = "", unsigned first = 0) {
  const Connection connection(socket, database);
  if (!setting.empty()) connection.execute(setting);
  ShapeRead read;
  read_into(read.digest, connection, statement, first);
  read.explained = statement;
  return read;
}

ShapeRead in_spans(const std::string& socket, const std::string& database, const Month& month, int spans) {
  std::vector<std::unique_ptr<Connection>> connections;
  std::vector<std::unique_ptr<Stream>> streams;
  ShapeRead read;
  const long long width = (month.last_key - month.first_key) / spans + 1;
  for (int s = 0; s < spans; ++s) {
    const long long first = month.first_key + s * width;
    const std::string statement = span_ordered(month.parts, first, first + width - 1);
    if (s == 0) read.explained = statement;
    connections.push_back(std::make_unique<Connection>(socket, database));
    streams.push_back(std::make_unique<Stream>(connections.back()->get(), statement));
  }
  merge_into(read.digest, streams);
  return read;
}

std::vector<StatementShape> statement_shapes() {
  const auto all = [](auto statement_of) {
    return [statement_of](const std::string& socket, const std::string& database, const Month& month) {
      return by_chunks(socket, database, month, [&](const auto& chunk) { return statement_of(month, chunk); },
                       static_cast<std::size_t>(-1));
    };
  };
  return {
      {"bare read, every table", false,
       [](const std::string& socket, const std::string& database, const Month&) {
         const Connection connection(socket, database);
         ShapeRead read;
         for (const std::string& statement : bare_read_statements(first_day, last_day)) {
           read_into(read.digest, connection, statement);
         }
         read.explained = bare_read_statements(first_day, last_day).front();
         return read;
       }},
      {"bare read's punches", false,
       [](const std::string& socket, const std::string& database, const Month&) {
         return in_one(socket, database, bare_read_statements(first_day, last_day).front());
       }},
      {"report's in-list by chunk", true, all([](const Month& month, const std::vector<std::string>& chunk) {
         return report_punches(chunk, month.category_literals, first_day, last_day);
       })},
      {"report's in-list, time bits only", false, all([](const Month&, const std::vector<std::string>& chunk) {
         return report_punches(chunk, {}, first_day, last_day);
       })},
      {"report's in-list, no bits", false, all([](const Month&, const std::vector<std::string>& chunk) {
         return listed_columns_only(chunk, first_day, last_day);
       })},
      {"one scan, not ordered", true,
       [](const std::string& socket, const std::string& database, const Month& month) {
         return in_one(socket, database, scan_unordered(month.parts));
       }},
      {"one scan, ordered", true,
       [](const std::string& socket, const std::string& database, const Month& month) {
         return in_one(socket, database, scan_ordered(month.parts));
       }},
      {"one scan, ordered, 256 MiB sort", true,
       [](const std::string& socket, const std::string& database, const Month& month) {
         return in_one(socket, database, scan_ordered(month.parts), "SET SESSION sort_buffer_size=268435456");
       }},
      {"one scan, sort keys only", true,
       [](const std::string& socket, const std::string& database, const Month& month) {
         return in_one(socket, database, scan_keyed(month.parts), "", 1);
       }},
      {"one scan, both sort keys", true,
       [](const std::string& socket, const std::string& database, const Month& month) {
         return in_one(socket, database, scan_sort_keys(month.parts), "", 3);
       }},
      {"4 key spans, merged", true,
       [](const std::string& socket, const std::string& database, const Month& month) {
         return in_spans(socket, database, month, 4);
       }},
      {"15 key spans, merged", true,
       [](const std::string& socket, const std::string& database, const Month& month) {
         return in_spans(socket, database, month, 15);
       }},
      {"in-list joined by chunk", true, all([](const Month& month, const std::vector<std::string>& chunk) {
         return listed_as_join(month.parts, chunk);
       })},
      {"in-list on primary by chunk", true,
       [](const std::string& socket, const std::string& database, const Month& month) {
         return by_chunks(socket, database, month,
                          [&](const auto& chunk) { return listed_on_primary(month.parts, chunk); }, sampled_chunks);
       }},
  };
}

struct ShapeFigures {
  std::vector<double> server_cpu, wall;
  ShapeRead last;
  Counters counters;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double least(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

// How a shape's rows compare with the report's: the same in the same order, the same in another
// order, or others.
const char* agreement(const Digest& shape, const Digest& reports) {
  if (shape.rows == reports.rows && shape.ordered == reports.ordered) return "same rows, same order";
  if (shape.rows == reports.rows && shape.unordered == reports.unordered) return "same rows, other order";
  return "other rows";
}

void print_explain(const Connection& database, const std::string& statement) {
  for (const Row& row : database.rows("EXPLAIN " + statement)) {
    // id, select_type, table, type, possible_keys, key, key_len, ref, rows, Extra; the derived
    // table's own selects read no table
    if (row.at(2) == "NULL") continue;
    report("      %s %s key %s rows %s %s\n", row.at(2).c_str(), row.at(3).c_str(), row.at(5).c_str(), row.at(8).c_str(),
           row.at(9).c_str());
  }
}

void print_shapes(const Connection& connection, const Month& month, const std::vector<StatementShape>& shapes,
                  const std::vector<ShapeFigures>& figures, int repeats, const char* layout) {
  report("\n== the month's punches by shape of statement, %zu employees with punches, %zu chunks of %zu,\n"
         "   the table's rows %s\n",
         month.employee_literals.size(), chunks_of(month.employee_literals).size(), chunk_size, layout);
  report("  (medians of %d, and the least server CPU; server CPU and wall over the whole month, scaled where only\n"
         "  some chunks were read)\n",
         repeats);
  const double bare = median(figures[bare_shape].server_cpu), reports = median(figures[report_shape].server_cpu);
  report("  %-32s %9s %8s %9s %8s %8s %10s\n", "shape", "server s", "/ bare", "/ report", "least s", "wall s", "rows");
  for (std::size_t s = 0; s < shapes.size(); ++s) {
    const ShapeFigures& shape = figures[s];
    const double cpu = median(shape.server_cpu);
    report("  %-32s %9.3f %8.2f %9.2f %8.3f %8.3f %10lld  %s\n", shapes[s].name, cpu, bare > 0 ? cpu / bare : 0.0,
           reports > 0 ? cpu / reports : 0.0, least(shape.server_cpu), median(shape.wall), shape.last.digest.rows,
           !shapes[s].reports_columns ? "the bare read's columns"
           : shape.last.fraction < 1  ? "some chunks only"
                                      : agreement(shape.last.digest, figures[report_shape].last.digest));
    for (const char* name : read_counter_names) report("      %-34s %14lld\n", name, shape.counters.at(name));
    print_explain(connection, shape.last.explained);
  }
}

// Every shape on the table as it is, `repeats` times interleaved.
void measure_layout(const Connection& admin, const std::string& socket, int server_pid, const std::string& database,
                    int repeats, const char* layout) {
  const Connection connection(socket, database);
  const Month month = month_of(connection);
  const std::vector<StatementShape> shapes = statement_shapes();
  std::vector<ShapeFigures> figures(shapes.size());
  for (const StatementShape& shape : shapes) shape.read(socket, database, month);  // a warm buffer pool for each
  for (int repeat = 0; repeat < repeats; ++repeat) {
    for (std::size_t s = 0; s < shapes.size(); ++s) {
      const Counters before = read_counters(admin);
      const double server_before = process_cpu_seconds(server_pid);
      const auto start = std::chrono::steady_clock::now();
      figures[s].last = shapes[s].read(socket, database, month);
      const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      figures[s].server_cpu.push_back((process_cpu_seconds(server_pid) - server_before) / figures[s].last.fraction);
      figures[s].wall.push_back(wall / figures[s].last.fraction);
      figures[s].counters = read_counters_since(before, admin);
    }
  }
  print_shapes(connection, month, shapes, figures, repeats, layout);
}

}  // namespace

void measure_statement_shapes(const Options& options, const Connection& admin, const std::string& socket,
                              int server_pid, const std::string& database) {
  const int repeats = std::max(least_repeats, options.month_repeats);
  measure_layout(admin, socket, server_pid, database, repeats, "as the demo writes them, employee by employee");
  {
    const Connection connection(socket, database);
    for (const std::string& statement : punches_by_day()) connection.execute(statement);
  }
  measure_layout(admin, socket, server_pid, database, repeats, "written again day by day, as a host's table fills");
}

}  // namespace kq::bench
