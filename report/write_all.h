// Writes that reach the file whole or say why not.
#pragma once

#include <string_view>

namespace kq::report {

// Writes every byte to the open file, across short writes and interruptions; answers 0, or the
// errno of the write that failed (a full disk, a file size limit).
int write_all(int file, std::string_view bytes) noexcept;

}  // namespace kq::report
