// The module's six exported routines, as a host finds them: the library loaded by path, each
// routine looked up by its GBK name, called with the host's calling convention. Answered texts
// belong to the module and stay valid until the same routine is called again.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "data/platform.h"
#include "data/shared_library.h"

namespace kq {

// Points `function` at the library's export `name`; throws std::runtime_error when it is missing.
template <typename Function>
void resolve_export(const SharedLibrary& library, Function*& function, const char* name) {
  function = library.function<Function>(name);
  if (function == nullptr) throw std::runtime_error(std::string("missing export ") + name);
}

struct ModuleExports {
  using IsExempt = int32_t KQ_STDCALL(const char* employee, int32_t handle);
  using DateKey = const char* KQ_STDCALL(double datetime);
  using Call = const char* KQ_STDCALL(int32_t handle, const char* operator_id, const char* menu,
                                      const char* service, intptr_t block_address, int32_t block_count);
  using Score = const char* KQ_STDCALL(int32_t handle, const char* employee, const char* operator_id,
                                       double period_start, double period_end);
  using Text = const char* KQ_STDCALL();

  // Loads the module; throws std::runtime_error when it or one of its routines is missing.
  explicit ModuleExports(const std::string& path);

  SharedLibrary library;
  IsExempt* is_exempt = nullptr;
  DateKey* date_key = nullptr;
  Call* call = nullptr;
  Score* score = nullptr;
  Text* version_info = nullptr;
  Text* interface_info = nullptr;
};

}  // namespace kq
