// Why a score is what it is: the core's own scoring run, with an observer that records every
// phase's findings as JSON (UTF-8), printed as JSON or as readable text.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "host/kq035/period.h"

namespace kq::tool {

// Runs kq::score_attendance in-process on a registered handle; employee and operator in GBK.
nlohmann::json explain_score(int32_t handle, const std::string& employee, const std::string& operator_id,
                             const Period& period);

std::string explanation_text(const nlohmann::json& explanation);

}  // namespace kq::tool
