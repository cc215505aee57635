// The host stand-ins' trace: when KQ_HOST_TRACE names a file, each call is appended to it as
// one UTF-8 line, tab-separated: the function, then its text arguments ("<null>" for a null
// pointer). Tabs, line breaks and backslashes inside an argument are written \t, \n, \r and \\.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace kq::host_trace {

// Appends the line of one call; does nothing when KQ_HOST_TRACE is not set.
void record(const char* function, std::initializer_list<const char*> arguments) noexcept;

// An argument as a trace line holds it: tabs, line breaks and backslashes escaped.
std::string escaped(std::string_view argument);

}  // namespace kq::host_trace
