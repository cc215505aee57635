#include "tests/fuzz/loaded_module.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

namespace kq::fuzz {
namespace {

std::unique_ptr<const ModuleExports> load() {
  try {
    return std::make_unique<const ModuleExports>(KQ_MODULE_PATH);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "kq035 fuzz: %s\n", failure.what());
    std::exit(1);
  }
}

}  // namespace

const ModuleExports& loaded_module() {
  static const std::unique_ptr<const ModuleExports> module = load();
  return *module;
}

}  // namespace kq::fuzz
