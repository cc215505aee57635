// The host stand-ins' trace: when KQ_HOST_TRACE names a file, each call is appended to it as
// one UTF-8 line, tab-separated: the function, then its text arguments ("<null>" for a null
// pointer). Tabs, line breaks and backslashes inside an argument are written \t, \n, \r and \\.
#pragma once

#include <initializer_list>

namespace kq::host_trace {

// Appends the line of one call; does nothing when KQ_HOST_TRACE is not set.
void record(const char* function, std::initializer_list<const char*> arguments) noexcept;

}  // namespace kq::host_trace
