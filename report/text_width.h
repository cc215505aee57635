// How many terminal columns a UTF-8 text takes: East Asian wide characters take two.
#pragma once

#include <cstddef>
#include <string_view>

namespace kq::report {

std::size_t display_width(std::string_view utf8);
// The longest start of the text, in whole characters, that takes at most `columns` columns.
std::string_view fit_width(std::string_view utf8, std::size_t columns);

}  // namespace kq::report
