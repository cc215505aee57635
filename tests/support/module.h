// The built module, loaded with dlopen and called through its GBK-named exports, as a host does.
#pragma once

#include <string>

#include "host/module_exports.h"

namespace kq::test {

// The module at `path` (the built libkq035.so by default); unloaded when the object goes.
struct Module : ModuleExports {
  explicit Module(const std::string& path = KQ_MODULE_PATH) : ModuleExports(path) {}
};

// The datetime of a "YYYY-MM-DD[ HH:MM:SS]" text, for the tests' arguments.
double datetime(const char* text);

}  // namespace kq::test
