// The attendance module loaded by path, its six exported routines found by their GBK names, with
// their answers copied into strings. Texts pass in and out as GBK.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/module_exports.h"

namespace kq::tool {

class Module {
 public:
  explicit Module(const std::string& path) : exports_(path) {}

  bool is_exempt(const std::string& employee, int32_t handle) const;
  std::string date_key(double datetime) const;
  // Nothing when the routine answers no text.
  std::optional<std::string> call(int32_t handle, const std::string& operator_id, const std::string& menu,
                                  const std::string& service, const std::vector<std::string>& items) const;
  std::string score(int32_t handle, const std::string& employee, const std::string& operator_id, double start,
                    double end) const;
  std::string version_info() const;
  std::string interface_info() const;

 private:
  ModuleExports exports_;
};

// The module of the tool's own installation (libkq035.so.MAJOR in the library folder that the
// install rules put beside the tool's folder), else the one of the build tree (../lib).
std::string default_module_path();

}  // namespace kq::tool
