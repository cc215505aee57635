// The one form in which every output of the tool shows a text: UTF-8 that can neither steer a
// terminal nor hide a byte. C0 and C1 control characters and DEL become visible escapes
// ("\x1b", "\u009b"), a byte that is not part of a valid character is shown by its value
// ("\x81"), and a backslash is doubled, so that two different texts never look alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kq::report {

// A text of the database or the module (GBK).
std::string visible_gbk(std::string_view gbk);

// The length of the valid UTF-8 sequence that starts at `at` (RFC 3629: no overlong forms, no
// surrogates, nothing beyond U+10FFFF), or 0 when none does.
std::size_t utf8_sequence_length(std::string_view text, std::size_t at);

// A text of the tool's own, of the command line or of the client library (UTF-8).
std::string visible(std::string_view utf8);

}  // namespace kq::report
