// The built module, loaded with dlopen and called through its GBK-named exports, as a host does.
#pragma once

#include <cstdint>
#include <string>

namespace kq::test {

struct Module {
  using IsExempt = int32_t(const char*, int32_t);
  using DateKey = const char*(double);
  using Call = const char*(int32_t, const char*, const char*, const char*, intptr_t, int32_t);
  using Score = const char*(int32_t, const char*, const char*, double, double);
  using Text = const char*();

  // Loads the module from `path` (the built libkq035.so by default).
  explicit Module(const std::string& path = KQ_MODULE_PATH);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  void* library = nullptr;
  IsExempt* is_exempt = nullptr;
  DateKey* date_key = nullptr;
  Call* call = nullptr;
  Score* score = nullptr;
  Text* version_info = nullptr;
  Text* interface_info = nullptr;
};

// The datetime of a "YYYY-MM-DD[ HH:MM:SS]" text, for the tests' arguments.
double datetime(const char* text);

}  // namespace kq::test
