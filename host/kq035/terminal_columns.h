// How wide the terminal on a descriptor is.
#pragma once

#include <cstddef>
#include <optional>

namespace kq::tool {

// Nothing when the descriptor is not a terminal or does not say.
std::optional<std::size_t> terminal_columns(int descriptor);

}  // namespace kq::tool
