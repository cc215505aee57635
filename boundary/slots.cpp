#include "boundary/slots.h"

#include <cstring>
#include <type_traits>

namespace kq {
namespace {

// Constant-initialized and trivially destructible: every slot is absent when the library is
// loaded, no code runs at start-up, and only the unload routine releases them.
constinit ModuleSlots slots;
static_assert(std::is_trivially_destructible_v<ModuleSlots>);

}  // namespace

void Slot::store(std::string_view text) {
  char* copy = new char[text.size() + 1];
  if (!text.empty()) std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  clear();
  text_ = copy;
}

void Slot::clear() noexcept {
  delete[] text_;
  text_ = nullptr;
}

void ModuleSlots::release_all() noexcept {
  current_operator.clear();
  score.clear();
  date_key.clear();
  version_info.clear();
  interface_info.clear();
  dispatcher.clear();
}

ModuleSlots& module_slots() noexcept { return slots; }

}  // namespace kq
