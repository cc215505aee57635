// UTF-8 (the terminal's) and GBK (the module's and the database's) conversions with iconv, for the
// hosts' side: the stand-ins' trace, the report, the tool, the tests and the benchmark. The module
// itself never converts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kq {

// The text converted; a byte that does not convert becomes "?".
std::string to_gbk(std::string_view utf8);
std::string to_utf8(std::string_view gbk);

// The text converted, or nothing when a byte of it does not convert.
std::optional<std::string> exactly_to_gbk(std::string_view utf8);
std::optional<std::string> exactly_to_utf8(std::string_view gbk);

}  // namespace kq
