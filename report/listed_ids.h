// When one `in (…)` list may read the rows of many employees in place of the module's own
// `column`=id comparison for each: the server still compares every id, and each row is told to
// its employee by its id byte for byte. That holds for ids of ASCII letters and digits, none of
// them equal to another but for case, on a column whose collation compares such ids by their
// bytes or by their bytes but for case. A row whose id is none of the asked ones byte for byte
// (another case, a trailing blank) means the list cannot tell its rows apart.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kq::report {

// True for the collations known to compare ids of ASCII letters and digits by their bytes, or
// by their bytes but for case.
bool compares_plain_ids_plainly(std::string_view collation);

// For each employee: whether a list may read its rows.
std::vector<bool> listable_ids(const std::vector<std::string>& employees);

}  // namespace kq::report
