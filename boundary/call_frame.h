// The call frame of the exported routines: the text arguments are copied before the body runs,
// the body's answer replaces the routine's retained result, and no exception leaves the module.
#pragma once

#include <optional>
#include <string>

#include "boundary/slots.h"
#include "data/text.h"

namespace kq {

// The module's own copy of a host text argument; a null pointer gives the empty text.
inline std::string copy_argument(const char* text) { return std::string(text_or_empty(text)); }

// Runs `body` (which answers a text, or no text) and keeps its answer in `slot`; returns the
// slot's text, or a null pointer when it is absent. Should the body fail (out of memory), the
// routine answers "" as it does for a refused statement.
template <typename Body>
const char* answer_into(Slot& slot, Body&& body) noexcept {
  try {
    std::optional<std::string> answer = body();
    if (answer) {
      slot.store(*answer);
    } else {
      slot.clear();
    }
  } catch (...) {
    try {
      slot.store("");
    } catch (...) {
      slot.clear();
    }
  }
  return slot.get();
}

}  // namespace kq
