// check: what in the attendance database makes the module's answers wrong, read inside one
// consistent, read-only snapshot, every finding of one run, most severe first.
#include "host/kq035/check_findings.h"
#include "host/kq035/check_punch_index.h"
#include "host/kq035/commands.h"
#include "report/snapshot_statements.h"

namespace kq::tool {

int check_command(const CommonOptions& options, CheckFormat format) {
  const Connection connection(resolve_target(options.connection));
  report::SnapshotConnection snapshot(connection.get());
  for (const std::string& statement : report::snapshot_start()) snapshot.run(statement);
  const CheckReads reads(snapshot);
  PresentColumns present;
  std::vector<Finding> findings = schema_findings(reads, present);
  if (std::optional<Finding> advice = covering_index_advice(reads, present)) findings.push_back(std::move(*advice));
  if (holds_no_data(reads, present)) {
    findings.push_back({Severity::warning, phrase("the attendance tables hold no data"), "", "", "",
                        phrase("every employee answers 未排班, and the tables hold no employee"),
                        phrase("fill the tables (kq035 demo fills a database with demo data)")});
  } else {
    for (Finding& finding : data_findings(reads, present)) findings.push_back(std::move(finding));
    for (Finding& finding : rule_findings(reads, present)) findings.push_back(std::move(finding));
  }
  snapshot.run("ROLLBACK");
  sort_findings(findings);
  print(format == CheckFormat::json ? findings_json(findings) : findings_text(findings));
  return check_exit_status(findings);
}

}  // namespace kq::tool
