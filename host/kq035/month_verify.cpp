/*
 * Scores each employee with both engines and lists those whose results part or could not be
 * compared. A worker answers a chunk with two streams of records, the module's and then the
 * snapshot's, in the order of the chunk's ids. The receiving side cuts the same chunk from the
 * same list, reads the streams back in that order and compares them by position. The differences
 * are gathered by chunk and joined at the end, so they come out in the report's order.
 */
#include "host/kq035/month_verify.h"

#include <optional>

#include "host/kq035/month_workers.h"
#include "host/kq035/progress_bar.h"
#include "host/kq035/worker_pool.h"
#include "report/employee_record.h"
#include "report/snapshot_engine.h"
#include "report/visible_text.h"
#include "report/translation.h"

namespace kq::tool {
namespace {

using report::EmployeeRecord;
using report::EngineKind;

// Both engines over one chunk in a worker: the chunk's records by the module's reads, then its
// records by the snapshot's, one stream after the other.
WorkerSetup verifying_worker(const MonthRequest& request, const std::vector<std::string>& employees) {
  // Both lambdas hold references: the request and the list of employees must outlive the workers'
  // run.
  return [&request, &employees]() -> TaskFunction {
    // The sessions are kept from task to task, so that a connection serves many chunks; shared
    // pointers keep the inner lambda copyable.
    auto module = std::make_shared<WorkerSession>(request, EngineKind::module);
    auto snapshot = std::make_shared<WorkerSession>(request, EngineKind::snapshot);
    return [module, snapshot, &employees](std::size_t task, std::string_view) {
      const std::vector<std::string> chunk = report::chunk_of(employees, task);
      std::string streams;
      // This order is the format of the answer: chunk_differences() takes the module's stream
      // first.
      for (WorkerSession* session : {module.get(), snapshot.get()}) {
        const std::vector<report::EmployeeScore> scores = session->score(chunk);
        // score() gives one score for each id, failed ones included, so i means the same employee
        // in both lists and in both streams.
        for (std::size_t i = 0; i < chunk.size(); ++i) report::append_record(streams, chunk[i], scores[i]);
      }
      return TaskResult{true, streams};
    };
  };
}

// What differs between the two records of one employee; "" when nothing does.
std::string difference_of(const EmployeeRecord& by_module, const EmployeeRecord& by_snapshot) {
  // A failure of the module is told first: when both engines failed, only the module's reason
  // appears.
  if (!by_module.scored) {
    return report::tr_format("not compared: the module engine failed: {failure}", fmt::arg("failure", by_module.failure));
  }
  if (!by_snapshot.scored) {
    return report::tr_format("not compared: the snapshot engine failed: {failure}", fmt::arg("failure", by_snapshot.failure));
  }
  const bool answer = by_module.answer != by_snapshot.answer;
  const bool findings = by_module.findings != by_snapshot.findings;
  if (answer && findings) return report::tr("answer and explanation");
  if (answer) return report::tr("answer");
  return findings ? report::tr("explanation") : "";
}

// The `count` records of one stream off the front of `streams`; nothing when they do not read.
std::optional<std::vector<EmployeeRecord>> take_stream(std::string_view& streams, std::size_t count) {
  std::vector<EmployeeRecord> records;
  while (records.size() < count) {
    // take_record moves `streams` past what it read, so the next stream starts where this one
    // stops.
    const std::optional<EmployeeRecord> record = report::take_record(streams);
    if (!record) return std::nullopt;
    records.push_back(*record);
  }
  return records;
}

// The differences within one chunk, from its worker's result.
std::vector<Difference> chunk_differences(const std::vector<std::string>& ids, const TaskResult& result) {
  std::string_view streams = result.text;
  // The second stream is read only if the first one was whole; by_snapshot alone therefore tells
  // whether both are there.
  const auto by_module = result.ok ? take_stream(streams, ids.size()) : std::nullopt;
  const auto by_snapshot = by_module ? take_stream(streams, ids.size()) : std::nullopt;
  std::vector<Difference> differences;
  // Bytes left over count as unreadable too, since records and ids may then not belong together.
  if (!by_snapshot || !streams.empty()) {
    // For a failed task the text is the reason, not records. Each id of the chunk gets its own
    // entry: three ids give three.
    const std::string why = result.ok ? report::tr("the worker's answer could not be read") : result.text;
    const std::string not_compared = report::tr_format("not compared: {why}", fmt::arg("why", why));
    for (const std::string& id : ids) differences.push_back({report::visible_gbk(id), "", "", not_compared});
    return differences;
  }
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const std::string what = difference_of((*by_module)[i], (*by_snapshot)[i]);
    if (what.empty()) continue;
    differences.push_back({report::visible_gbk(ids[i]), report::visible_gbk((*by_module)[i].answer),
                           report::visible_gbk((*by_snapshot)[i].answer), report::visible(what)});
  }
  return differences;
}

}  // namespace

std::vector<Difference> verify_every_employee(const MonthRequest& request) {
  const std::vector<std::string> employees = requested_employees(request);
  const std::size_t chunks = report::chunk_count(employees.size());
  ProgressBar bar(employees.size(), request.show_progress);
  // One place for each chunk, so that the order in which results arrive does not show in the
  // answer.
  std::vector<std::vector<Difference>> by_chunk(chunks);
  std::size_t compared = 0;
  run_in_workers(chunks, request.jobs, verifying_worker(request, employees), [](std::size_t) {},
                 [&](std::size_t chunk, const TaskResult& result) {
                   const std::vector<std::string> ids = report::chunk_of(employees, chunk);
                   by_chunk[chunk] = chunk_differences(ids, result);
                   // Counts the ids of failed chunks too, so that the bar reaches its end.
                   compared += ids.size();
                   bar.update(compared);
                 });
  bar.finish();
  std::vector<Difference> differences;
  for (std::vector<Difference>& chunk : by_chunk) differences.insert(differences.end(), chunk.begin(), chunk.end());
  return differences;
}

}  // namespace kq::tool
