// The tool talks UTF-8 to the terminal and GBK to the module and the database: conversions
// with iconv at those edges. A byte that does not convert becomes "?".
#pragma once

#include <string>
#include <string_view>

namespace kq::tool {

std::string to_gbk(std::string_view utf8);
std::string to_utf8(std::string_view gbk);

}  // namespace kq::tool
