// The module's number and version, as its location and log reports and its version text name them.
#pragma once

namespace kq {

inline constexpr char module_number[] = "035";
inline constexpr char module_version[] = "2.0.00.07.0123";

}  // namespace kq
