// The rules of one kind as the module reads them from kqgl_fsgz, with its own statement: each
// rule's condition, sign and amount (GBK), in the server's row order.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "report/snapshot_query.h"
#include "scoring/run_reads.h"

namespace kq::report {

// The rules of the kind (GBK); nothing when the server refused the statement. A column that the
// table lacks reads as "".
std::optional<std::vector<RuleRow>> read_rules(SnapshotConnection& connection, const std::string& kind);

}  // namespace kq::report
