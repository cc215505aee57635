// A failure the tool reports in one line on stderr before it exits with status 1.
#pragma once

#include <stdexcept>

namespace kq::tool {

class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace kq::tool
