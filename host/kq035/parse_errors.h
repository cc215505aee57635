// The command-line library's own messages about a command line ("--year is required") in the
// reader's language.
#pragma once

#include <string>

namespace kq::tool {

// The message in the reader's language; a message of a form it does not know, as it is.
std::string reader_parse_error(const std::string& message);

}  // namespace kq::tool
