// A finished zip archive (a workbook) read back: whether every part came out whole.
#pragma once

#include <optional>
#include <string>

namespace kq::report {

// The name of the first part of the archive at `path` that is not whole ("" when the archive's
// own directory cannot be read), or nothing when every part is: each inflates to the size and
// checksum its directory records, and each XML part ends with the end tag of its first element.
// Reads the parts piece by piece, in constant memory.
std::optional<std::string> part_not_whole(const std::string& path);

}  // namespace kq::report
