// An employee id as its exact bytes (GBK, as the database holds it) in hex: the web page keys its
// rows and asks for explanations with it, since an id's visible form may stand for another id.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kq::report {

// Two lowercase hex digits per byte.
std::string key_of_employee(std::string_view gbk);

// The id's bytes; nothing when the key is not an even number of hex digits, from 1 to 256 bytes.
std::optional<std::string> employee_of_key(std::string_view key);

}  // namespace kq::report
