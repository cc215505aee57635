// Where the tool keeps the files it writes only for itself: $TMPDIR, or /tmp.
#pragma once

#include <string>

namespace kq::report {

std::string temporary_folder();

}  // namespace kq::report
