// Lists of ids as they cross a pipe: a count, then each id's length and bytes (any bytes, NUL too).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kq::tool {

void append_packed_ids(std::string& out, const std::vector<std::string>& ids);
// The list at the front of `packed`, which then holds what follows it; nothing when it is cut short.
std::optional<std::vector<std::string>> take_packed_ids(std::string_view& packed);

}  // namespace kq::tool
