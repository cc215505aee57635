#include "host/trace.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#if defined(_WIN32)
#include <windows.h>
#else
#include "data/text_encoding.h"
#endif

namespace kq::host_trace {
namespace {

#if defined(_WIN32)

// GBK (code page 936) to UTF-8; the bytes unchanged when they are not valid GBK.
std::string gbk_to_utf8(const std::string& gbk) {
  const int wide_length = MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, gbk.data(), static_cast<int>(gbk.size()),
                                              nullptr, 0);
  if (wide_length <= 0) return gbk;
  std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
  MultiByteToWideChar(936, 0, gbk.data(), static_cast<int>(gbk.size()), wide.data(), wide_length);
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

#else

// GBK to UTF-8; the bytes unchanged when they are not valid GBK.
std::string gbk_to_utf8(const std::string& gbk) { return exactly_to_utf8(gbk).value_or(gbk); }

#endif

void append_line(const char* path, const char* function, std::initializer_list<const char*> arguments) {
  // Each text is converted before it is escaped: a GBK trail byte 0x5C is no backslash.
  std::string line = gbk_to_utf8(function);
  for (const char* argument : arguments) {
    line += '\t';
    if (argument == nullptr) {
      line += "<null>";
    } else {
      line += escaped(gbk_to_utf8(argument));
    }
  }
  line += '\n';
  if (std::FILE* file = std::fopen(path, "ab")) {
    std::fwrite(line.data(), 1, line.size(), file);
    std::fclose(file);
  }
}

}  // namespace

std::string escaped(std::string_view argument) {
  std::string out;
  for (char c : argument) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

void record(const char* function, std::initializer_list<const char*> arguments) noexcept {
  const char* path = std::getenv("KQ_HOST_TRACE");
  if (path == nullptr || *path == '\0') return;
  try {
    append_line(path, function, arguments);
  } catch (...) {
    // A trace line that cannot be made is dropped; the host call itself goes on.
  }
}

}  // namespace kq::host_trace
