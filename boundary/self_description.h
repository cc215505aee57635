#pragma once

#include <string>

namespace kq {

// The body of 系统接口_取版本信息: a location report "001_035_2030_004" with the current
// operator id, then the twelve-line version-information text.
std::string version_info();

// The body of 系统接口_取接口信息: a location report "001_035_2030_005" with the current
// operator id, then the declarations of the six exported routines (859 bytes).
std::string interface_info();

}  // namespace kq
