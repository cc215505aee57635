// The one form in which every output of the tool shows a text: UTF-8 that can neither steer a
// terminal nor hide a byte. C0 and C1 control characters and DEL become visible escapes
// ("\x1b", "\u009b"), a byte that is not part of a valid character is shown by its value
// ("\x81"), and a backslash is doubled, so that two different texts never look alike.
#pragma once

#include <string>
#include <string_view>

namespace kq::report {

// A text of the database or the module (GBK).
std::string visible_gbk(std::string_view gbk);

// A text of the tool's own, of the command line or of the client library (UTF-8).
std::string visible(std::string_view utf8);

}  // namespace kq::report
