// Where a report's writer puts its text, piece by piece, as it goes: standard output, a file, or
// a page that wraps it.
#pragma once

#include <functional>
#include <string_view>

namespace kq::report {

using TextSink = std::function<void(std::string_view text)>;

}  // namespace kq::report
