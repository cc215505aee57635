#include "host/kq035/month_verify.h"

#include <fmt/format.h>

#include "data/text_encoding.h"
#include "host/kq035/month_workers.h"
#include "host/kq035/progress_bar.h"
#include "host/kq035/worker_pool.h"
#include "report/snapshot_engine.h"
#include "report/visible_text.h"

namespace kq::tool {
namespace {

using report::chunk_count;
using report::chunk_of;

// What differs between the two scores of one employee; "" when nothing does.
std::string difference_of(const report::EmployeeScore& by_module, const report::EmployeeScore& by_snapshot) {
  if (!by_module.ok) return "not compared: the module engine failed: " + to_utf8(by_module.failure);
  if (!by_snapshot.ok) return "not compared: the snapshot engine failed: " + to_utf8(by_snapshot.failure);
  const bool answer = by_module.answer != by_snapshot.answer;
  const bool findings = by_module.findings.description() != by_snapshot.findings.description();
  if (answer && findings) return "answer and explanation";
  if (answer) return "answer";
  return findings ? "explanation" : "";
}

// Both engines over one chunk in a worker: a line "number in the chunk, tab, what differs, tab,
// the module's answer, tab, the snapshot's answer" (visible UTF-8) for each employee that differs.
WorkerSetup verifying_worker(const MonthRequest& request, const std::vector<std::string>& employees) {
  return [&request, &employees]() -> TaskFunction {
    auto module = std::make_shared<WorkerSession>(request, report::EngineKind::module);
    auto snapshot = std::make_shared<WorkerSession>(request, report::EngineKind::snapshot);
    return [module, snapshot, &employees](std::size_t task) {
      const std::vector<std::string> chunk = chunk_of(employees, task);
      const std::vector<report::EmployeeScore> by_module = module->score(chunk);
      const std::vector<report::EmployeeScore> by_snapshot = snapshot->score(chunk);
      std::string lines;
      for (std::size_t i = 0; i < chunk.size(); ++i) {
        const std::string what = difference_of(by_module[i], by_snapshot[i]);
        if (what.empty()) continue;
        lines += fmt::format("{}\t{}\t{}\t{}\n", i, report::visible(what), report::visible_gbk(by_module[i].answer),
                             report::visible_gbk(by_snapshot[i].answer));
      }
      return TaskResult{true, lines};
    };
  };
}

std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  for (std::size_t at = 0;;) {
    const std::size_t tab = line.find('\t', at);
    fields.push_back(line.substr(at, tab - at));
    if (tab == std::string::npos) return fields;
    at = tab + 1;
  }
}

}  // namespace

std::vector<Difference> verify_every_employee(const MonthRequest& request) {
  const std::vector<std::string> employees = requested_employees(request);
  const std::size_t chunks = chunk_count(employees.size());
  ProgressBar bar(employees.size(), request.show_progress);
  std::vector<TaskResult> results(chunks);
  std::size_t compared = 0;
  run_in_workers(chunks, request.jobs, verifying_worker(request, employees), [](std::size_t) {},
                 [&](std::size_t chunk, const TaskResult& result) {
                   results[chunk] = result;
                   compared += chunk_of(employees, chunk).size();
                   bar.update(compared);
                 });
  bar.finish();
  std::vector<Difference> differences;
  for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
    const std::vector<std::string> ids = chunk_of(employees, chunk);
    if (!results[chunk].ok) {
      for (const std::string& id : ids) differences.push_back({report::visible_gbk(id), "", "", "not compared: " + results[chunk].text});
      continue;
    }
    for (std::size_t at = 0; at < results[chunk].text.size();) {
      const std::size_t end = results[chunk].text.find('\n', at);
      const std::vector<std::string> fields = fields_of(results[chunk].text.substr(at, end - at));
      differences.push_back({report::visible_gbk(ids.at(std::stoul(fields.at(0)))), fields.at(2), fields.at(3), fields.at(1)});
      at = end + 1;
    }
  }
  return differences;
}

}  // namespace kq::tool
