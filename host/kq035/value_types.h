// The command line's value types (TEXT, UINT, INT:INT in [1 - 9999], …) in the reader's words, as
// --help shows them beside an option and a parse error names them.
#pragma once

#include <string>

namespace kq::tool {

std::string reader_value_type(const std::string& type_name);

}  // namespace kq::tool
