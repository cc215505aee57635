// The demo company's employees: how each one's shift is known and how carefully each punches.
#pragma once

#include <cstdint>
#include <string>

#include "host/demo/demo_company.h"

namespace kq::demo {

enum class StaffRole {
  assigned,       // a standing assignment names the shift
  punch_derived,  // no assignment: the punches name the shift, every day of the week
  exempt,         // exempt from clocking: an assignment, no punches
  unscheduled,    // punches without a shift and no assignment
};

struct StaffMember {
  std::string id;
  StaffRole role = StaffRole::assigned;
  const DemoShift* shift = nullptr;
  double late = 0, early = 0, missing = 0, duplicate = 0;  // chances per punch
  std::uint64_t seed = 0;                                   // of this employee's punches
};

// Employee `index` (from 1) of `count`; the same index and seed always give the same member.
StaffMember staff_member(int index, int count, std::uint32_t seed);

}  // namespace kq::demo
