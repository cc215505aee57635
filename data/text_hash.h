// A hash of a text's bytes for the tables that a run keeps in memory, eight bytes at a time. What
// a table answers never depends on it; only how soon it finds a text does.
#pragma once

#include <cstdint>
#include <string_view>

namespace kq {

uint64_t text_hash(std::string_view text) noexcept;

}  // namespace kq
