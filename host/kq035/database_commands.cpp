// month, demo and db: the whole database, the demo data and the demo server.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "data/text_encoding.h"
#include "host/kq035/commands.h"
#include "host/kq035/database_checks.h"
#include "host/kq035/demo_database.h"
#include "host/kq035/demo_server.h"
#include "host/kq035/month_row_stream.h"
#include "host/kq035/month_report.h"
#include "host/kq035/month_workers.h"
#include "host/kq035/month_verify.h"
#include "report/replacing_file.h"
#include "host/kq035/terminal_columns.h"
#include "host/kq035/tool_error.h"
#include "host/kq035/page_language.h"
#include "host/kq035/web_assets.h"
#include "host/kq035/year_report.h"
#include "report/employee_record.h"
#include "report/reader_dates.h"
#include "report/sheet_builder.h"
#include "report/sheet_html.h"
#include "report/sheet_json.h"
#include "report/sheet_text.h"
#include "report/sheet_xlsx.h"
#include "report/translation.h"
#include "report/visible_text.h"
#include "report/year_sheet.h"

namespace kq::tool {
namespace {

// The saved month page opens in the tool's language (its switch offers the others).
void write_month_page(const report::MonthSheet& month, const report::TextSink& out) {
  const std::string page = page_in_language(page_language_of(report::reader_language()).value_or("en"));
  report::write_month_page(month, {page, web_asset_bytes("style.css"), web_asset_bytes("app.js")}, out);
}

// The table on a terminal fits its width (`width`; 0 elsewhere): the columns left out, or 0.
std::size_t write_formatted(const report::MonthSheet& month, const MonthOptions& options, std::size_t width,
                            const report::TextSink& out) {
  switch (options.format) {
    case MonthFormat::table: return report::table_columns() - report::write_month_table(month, {width}, out);
    case MonthFormat::csv: report::write_month_csv(month, {options.byte_order_mark}, out); break;
    case MonthFormat::json: report::write_month_json(month, out); break;
    case MonthFormat::xlsx: break;
    case MonthFormat::html: write_month_page(month, out); break;
    case MonthFormat::row_stream: break;
  }
  return 0;
}

// Gathers a writer's small pieces into large writes.
class BufferedSink {
 public:
  explicit BufferedSink(report::TextSink out) : out_(std::move(out)) {}
  void operator()(std::string_view text) {
    buffer_ += text;
    if (buffer_.size() >= 1 << 16) flush();
  }
  void flush() {
    if (!buffer_.empty()) out_(buffer_);
    buffer_.clear();
  }

 private:
  report::TextSink out_;
  std::string buffer_;
};

void check_month_options(const MonthOptions& options) {
  if (options.format == MonthFormat::xlsx && options.output.empty()) {
    throw ToolError(report::tr("--format xlsx writes a file: give it with --output FILE.xlsx"));
  }
  if (options.byte_order_mark && options.format != MonthFormat::csv) throw ToolError(report::tr("--bom is for --format csv"));
}

// Where a month report's text goes: stdout, or the --output file, which (like the workbook) is
// replaced whole or not at all.
class ReportOutput {
 public:
  explicit ReportOutput(const std::string& path) {
    if (!path.empty()) file_.emplace(path);
  }

  report::TextSink sink() { return std::ref(out_); }

  void close() {
    out_.flush();
    if (file_) file_->commit();
  }

 private:
  void write(std::string_view text) {
    if (file_) {
      file_->write(text);
    } else {
      print(text);
    }
  }

  std::optional<report::ReplacingFile> file_;
  BufferedSink out_{[this](std::string_view text) { write(text); }};
};

// A report that replaces the file at `path` whole, or leaves it as it was.
void write_file(const std::string& path, const std::function<void(const report::TextSink&)>& write) {
  ReportOutput output(path);
  write(output.sink());
  output.close();
}

void write_report(const report::MonthSheet& month, const MonthOptions& options) {
  if (options.format == MonthFormat::xlsx) return report::write_month_xlsx(month, options.output);
  ReportOutput output(options.output);
  const std::size_t width = options.output.empty() ? terminal_columns(STDOUT_FILENO).value_or(0) : 0;
  const std::size_t left_out = write_formatted(month, options, width, output.sink());
  output.close();
  if (left_out != 0) {
    warn(report::tr_format("{left_out} of {columns} columns left out to fit the terminal ({width} wide); --format csv shows them all",
                           fmt::arg("left_out", left_out), fmt::arg("columns", report::table_columns()),
                           fmt::arg("width", width)));
  }
}

// The month's CSV or JSON, each employee's line written as soon as its record and every one
// before it are in, while the workers score the rest: the bytes that write_report writes.
class MonthLines {
 public:
  MonthLines(const MonthOptions& options, const Period& period) : output_(options.output), period_{period.start, period.end} {
    if (options.format == MonthFormat::csv) {
      csv_.emplace(report::CsvOptions{options.byte_order_mark}, output_.sink());
    } else {
      json_.emplace(output_.sink());
    }
  }

  static bool writes(MonthFormat format) { return format == MonthFormat::csv || format == MonthFormat::json; }

  void add(std::string_view bytes) {
    const std::optional<report::EmployeeRecord> record = report::take_kept_record(bytes);
    if (!record) return;
    // CSV shows the answer and the counts only, as write_report's CSV reads them.
    const report::EmployeeSheet sheet = report::sheet_of(*record, period_, csv_ ? report::SheetParts::counts : report::SheetParts::whole);
    if (csv_) {
      csv_->add(sheet);
    } else {
      json_->add(report::employee_json_line(sheet));
    }
  }

  void close() {
    if (json_) json_->finish();
    output_.close();
  }

 private:
  ReportOutput output_;
  report::SheetPeriod period_;
  std::optional<report::MonthCsvWriter> csv_;
  std::optional<report::MonthJsonWriter> json_;
};

// The year in its format, to stdout or replacing the --output file whole, as the month does.
void write_year_report(const report::YearSheet& year, const YearOptions& options) {
  const auto write = [&](const report::TextSink& out) {
    if (options.format == "csv") return report::write_year_csv(year, options.byte_order_mark, out);
    if (options.format == "json") return report::write_year_json(year, out);
    report::write_year_table(year, out);
  };
  if (options.format == "xlsx") return report::write_year_xlsx(year, options.output);
  if (!options.output.empty()) return write_file(options.output, write);
  BufferedSink out([](std::string_view text) { print(text); });
  write(std::ref(out));
  out.flush();
}

std::vector<std::string> gbk_ids(const std::vector<std::string>& employees) {
  std::vector<std::string> ids;
  for (const std::string& employee : employees) {
    if (employee.empty()) throw ToolError(report::tr("--employee needs an id"));
    ids.push_back(to_gbk(employee));
  }
  return ids;
}

// Each worker holds a connection of its own: no more workers than the server has connections free.
int workers_for(const Connection& connection, int jobs) {
  const int wanted = jobs > 0 ? jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const std::optional<long> free = free_connections(connection);
  if (!free || *free >= wanted) return wanted;
  const int capped = static_cast<int>(std::max(1L, *free));
  warn(report::tr_format("{wanted} workers capped at {capped}: the server has {free} free connections", fmt::arg("wanted", wanted),
                 fmt::arg("capped", capped), fmt::arg("free", *free)));
  return capped;
}

// For kq035 serve: each employee's JSON and CSV lines as MonthLines writes them, in frames
// written out in pieces of 64 KiB and as soon as a worker's answer has been taken.
class MonthRows {
 public:
  explicit MonthRows(const Period& period)
      : period_{period.start, period.end}, csv_({}, [this](std::string_view text) { csv_line_ += text; }) {}
  MonthRows(const MonthRows&) = delete;
  MonthRows& operator=(const MonthRows&) = delete;

  MonthListener listener() {
    return {[this](std::size_t total) { frames_ += total_frame(total); }, [this](std::string_view bytes) { add(bytes); },
            report::KeptRecords::counts_only, [this] { flush(); }};
  }

  void close() {
    frames_ += end_frame();
    flush();
  }

 private:
  void add(std::string_view bytes) {
    const std::optional<report::EmployeeRecord> record = report::take_kept_record(bytes);
    if (!record) return;
    const report::EmployeeSheet sheet = report::sheet_of(*record, period_);
    csv_line_.clear();
    csv_.add(sheet);
    append_row_frame(frames_, report::employee_json_line(sheet), csv_line_);
    if (frames_.size() >= 1 << 16) flush();
  }

  void flush() {
    if (!frames_.empty()) print(frames_);
    frames_.clear();
  }

  report::SheetPeriod period_;
  std::string csv_line_;  // the server writes the CSV's header line itself
  report::MonthCsvWriter csv_;
  std::string frames_;
};

MonthRequest month_request(const ConnectionTarget& target, const CommonOptions& options, const Period& period,
                           const MonthOptions& month, int workers) {
  return {target, to_gbk(options.operator_id), period, gbk_ids(month.employees), workers, isatty(STDERR_FILENO) == 1,
          options.engine};
}

}  // namespace

int month_command(const CommonOptions& options, const Period& period, const MonthOptions& month) {
  check_month_options(month);
  const ConnectionTarget target = resolve_target(options.connection);
  const Connection checks(target);
  if (const auto warning = no_punches_warning(checks, period)) {
    warn(*warning);
    if (month.format == MonthFormat::row_stream) print(warning_frame(*warning));
  }
  for (const std::string& employee : month.employees) hint_unknown_employee(checks, employee);
  const MonthRequest request = month_request(target, options, period, month, workers_for(checks, month.jobs));
  std::optional<MonthLines> lines;
  std::optional<MonthRows> rows;
  MonthListener listener;
  if (month.format == MonthFormat::row_stream) listener = rows.emplace(period).listener();
  if (MonthLines::writes(month.format)) {
    lines.emplace(month, period);
    listener.employee_done = [&lines](std::string_view record) { lines->add(record); };
    listener.kept = report::KeptRecords::counts_only;
  }
  const report::MonthSheet sheet = score_every_employee(request, listener);
  if (lines) {
    lines->close();
  } else if (rows) {
    rows->close();
  } else {
    write_report(sheet, month);
  }
  if (sheet.count(report::AnswerKind::empty) != 0) explain_empty_answer(checks);
  const std::size_t failed = sheet.count(report::AnswerKind::failed);
  if (failed != 0) warn(report::tr_format("{failed} of {employees} employees could not be scored", fmt::arg("failed", failed), fmt::arg("employees", sheet.size())));
  return failed == 0 ? 0 : 1;
}

int year_command(const CommonOptions& options, int year, const YearOptions& year_options) {
  if (year_options.format == "xlsx" && year_options.output.empty()) {
    throw ToolError(report::tr("--format xlsx writes a file: give it with --output FILE.xlsx"));
  }
  if (year_options.byte_order_mark && year_options.format != "csv") throw ToolError(report::tr("--bom is for --format csv"));
  const ConnectionTarget target = resolve_target(options.connection);
  const Connection checks(target);
  const Period whole = date_period(fmt::format("{:04}-01-01", year), fmt::format("{:04}-12-31", year));
  warn_period_without_punches(checks, whole);
  MonthOptions month;
  month.jobs = year_options.jobs;
  const ScoredYear scored =
      score_year(month_request(target, options, whole, month, workers_for(checks, year_options.jobs)), year);
  const report::YearSheet& sheet = scored.sheet;
  const std::size_t failed = scored.failed;
  write_year_report(sheet, year_options);
  if (failed != 0) warn(report::tr_format("{failed} monthly answers could not be computed", fmt::arg("failed", failed)));
  return failed == 0 ? 0 : 1;
}

int verify_command(const CommonOptions& options, const Period& period, const MonthOptions& month) {
  const int workers = month.jobs > 0 ? month.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const std::vector<Difference> differences =
      verify_every_employee(month_request(resolve_target(options.connection), options, period, month, workers));
  std::string text;
  for (const Difference& difference : differences) {
    text += report::tr_format("{employee}: {what}: module \"{module}\", snapshot \"{snapshot}\"", fmt::arg("employee", difference.employee),
                              fmt::arg("what", difference.what), fmt::arg("module", difference.module_answer),
                              fmt::arg("snapshot", difference.snapshot_answer)) + "\n";
  }
  print(text);
  warn(differences.empty() ? std::string(report::tr("both engines agree on every employee, answer and explanation"))
                           : report::tr_format("{count} employees differ between the two engines", fmt::arg("count", differences.size())));
  return differences.empty() ? 0 : 1;
}

int demo_command(const CommonOptions& options, const demo::DemoOptions& demo_options, bool replace) {
  std::unique_ptr<support::FolderLock> demo_server_lock;
  ConnectionTarget target;
  if (options.connection.names_a_server()) {
    target = resolve_target(options.connection);
  } else {
    demo_server_lock = start_demo_server();
    target = demo_server_target();
    target.limits = options.connection.limits;
  }
  const std::string database = target.database.empty() ? target.fallback_database : target.database;
  target.database.clear();
  target.fallback_database.clear();
  const auto started = std::chrono::steady_clock::now();
  const Connection connection(target);
  write_demo(connection, database, demo_options, replace);
  if (demo_server_lock) size_demo_buffer_pool(connection);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  warn(report::tr_format("demo database {database}: {employees} employees, {months} months from {first_month} (seed {seed}) in {seconds} s",
                         fmt::arg("database", database), fmt::arg("employees", demo_options.employees),
                         fmt::arg("months", demo_options.months),
                         fmt::arg("first_month", report::reader_month(demo_options.first_year, demo_options.first_month)),
                         fmt::arg("seed", demo_options.seed), fmt::arg("seconds", fmt::format("{:.2f}", took.count()))));
  return 0;
}

int db_command(const std::string& action) {
  if (action == "start") {
    const auto lock = start_demo_server();
    print(demo_server_status().line + "\n");
  } else if (action == "stop") {
    print(stop_demo_server() + "\n");
  } else {
    const DemoServerStatus status = demo_server_status();
    print(status.line + "\n");
    if (!status.running) return 3;
  }
  return 0;
}

}  // namespace kq::tool
