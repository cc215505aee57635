// The module's six module-wide slots. Each owns a text or is absent. The text of a retained
// result stays valid, and unchanged, until the same routine is called again or the library is
// unloaded; calls of other routines leave it untouched.
#pragma once

#include <string>
#include <string_view>

namespace kq {

// One module-wide text: owned here, absent until first stored. A slot lives as long as the
// library; its text is released by the next store or clear, and at the latest by the unload
// routine, which releases the six slots in their order. It has no destructor of its own, so
// that no static destructor can release the slots in another order.
class Slot {
 public:
  constexpr Slot() noexcept = default;
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;

  // Replaces the text: the previous one is released only now, after the new one is made.
  void store(std::string_view text);
  void clear() noexcept;

  // The text, or a null pointer while the slot is absent.
  const char* get() const noexcept { return text_; }

 private:
  char* text_ = nullptr;
};

// The six slots, in the order in which unload releases them.
struct ModuleSlots {
  Slot current_operator;  // operator id of the latest scoring run
  Slot score;             // 外部接口_统计考勤分数
  Slot date_key;          // 方法_取格式年月日
  Slot version_info;      // 系统接口_取版本信息
  Slot interface_info;    // 系统接口_取接口信息
  Slot dispatcher;        // 外部接口_调用dll

  // Releases all six, in the order above.
  void release_all() noexcept;
};

ModuleSlots& module_slots() noexcept;

// The operator id of the latest scoring run, or null before the first one.
inline const char* current_operator() noexcept { return module_slots().current_operator.get(); }

// Stores a copy of a scoring run's operator id as the current operator id.
inline void record_operator(std::string_view operator_id) {
  module_slots().current_operator.store(operator_id);
}

}  // namespace kq
