/*
 * Derives an employee entirely from the number, the headcount and the seed. Number and headcount
 * fix the role, and number and role the shift; the seed affects only the habits and the punches.
 * No state is shared, so members can be made in any order.
 */
#include "host/demo/demo_staff.h"

#include <fmt/format.h>

#include <array>

#include "host/demo/demo_data.h"
#include "host/demo/demo_random.h"

namespace kq::demo {
namespace {

StaffRole role_of(int index, int count) {
  // Tested first, so the last employee is unscheduled whatever the number. Of 48, numbers 3, 19
  // and 35 are exempt and 6, 18, 30 and 42 punch-derived.
  if (index == count && count >= 2) return StaffRole::unscheduled;
  if (index % 16 == 3) return StaffRole::exempt;
  if (index % 12 == 6) return StaffRole::punch_derived;
  return StaffRole::assigned;
}

const DemoShift* shift_of(int index, StaffRole role) {
  if (role == StaffRole::unscheduled) return nullptr;
  if (role == StaffRole::punch_derived) return &guard_shift();
  // Number 35 divides by both 5 and 7 and gets this shift.
  if (index % 5 == 0) return &two_break_shift();
  if (index % 7 == 0) return &sunday_shift();
  return &day_shift();
}

struct Habits {
  double late, early, missing, duplicate;
};

// Most employees are careful, some are not, a few never miss.
Habits habits_of(DemoRandom& random) {
  constexpr std::array<Habits, 4> kinds{{{0, 0, 0, 0}, {0.02, 0.01, 0.01, 0.02}, {0.05, 0.03, 0.02, 0.03},
                                         {0.12, 0.06, 0.05, 0.04}}};
  const int draw = random.between(0, 9);
  // Of ten equally likely draws, two, four, three and one select the kinds in order.
  return kinds[draw < 2 ? 0 : draw < 6 ? 1 : draw < 9 ? 2 : 3];
}

}  // namespace

std::string employee_id(int index) { return fmt::format("E{:04}", index); }

StaffMember staff_member(int index, int count, std::uint32_t seed) {
  const std::uint64_t member_seed = (std::uint64_t{seed} << 32) ^ (static_cast<std::uint64_t>(index) * 0x9e3779b97f4a7c15ULL);
  DemoRandom random(member_seed);
  const StaffRole role = role_of(index, count);
  const Habits habits = habits_of(random);
  return {employee_id(index), role, shift_of(index, role), habits.late, habits.early, habits.missing, habits.duplicate,
          random.next()};
}

}  // namespace kq::demo
