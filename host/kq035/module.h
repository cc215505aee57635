// The attendance module loaded by path with dlopen, its six exported routines found by their
// GBK names. Texts pass in and out as GBK.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kq::tool {

class Module {
 public:
  explicit Module(const std::string& path);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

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
  void* symbol(const char* utf8_name) const;

  std::string path_;
  void* library_ = nullptr;
  int32_t (*is_exempt_)(const char*, int32_t) = nullptr;
  const char* (*date_key_)(double) = nullptr;
  const char* (*call_)(int32_t, const char*, const char*, const char*, intptr_t, int32_t) = nullptr;
  const char* (*score_)(int32_t, const char*, const char*, double, double) = nullptr;
  const char* (*version_info_)() = nullptr;
  const char* (*interface_info_)() = nullptr;
};

// libkq035.so in the lib folder beside the tool's bin folder.
std::string default_module_path();

}  // namespace kq::tool
