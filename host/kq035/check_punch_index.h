// The index that lets the server answer a month's punch reads from the index alone: the employee
// first, then the punch time, the shift and the category, so that no punch's row is looked up.
#pragma once

#include <optional>

#include "host/kq035/check_findings.h"

namespace kq::tool {

// The punch table's rows from which the index pays: below them a month's reads cost little.
inline constexpr long covering_index_rows = 100'000;

// A note with the CREATE INDEX statement when kqgl_sxb holds at least covering_index_rows rows
// (about) and no index of it begins with the employee and holds the other three columns.
std::optional<Finding> covering_index_advice(const CheckReads& reads, const PresentColumns& present);

}  // namespace kq::tool
