// The instrumented module built beside the fuzzers, loaded by path and called through its GBK
// names as a host does. It stays loaded until the fuzzer exits.
#pragma once

#include "host/module_exports.h"

namespace kq::fuzz {

// The loaded module; the first call loads it, or ends the process when it cannot.
const ModuleExports& loaded_module();

}  // namespace kq::fuzz
