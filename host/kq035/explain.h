// Why a score is what it is: the module's own phases, with an observer that records every
// phase's findings as JSON (UTF-8), printed as JSON or as readable text.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "host/kq035/connection.h"
#include "host/kq035/period.h"
#include "report/scoring_engine.h"

namespace kq::tool {

// Runs the module's phases in-process with the chosen engine on the connection; employee and
// operator in GBK. A snapshot that fails throws.
nlohmann::json explain_score(Connection& connection, report::EngineKind engine, const std::string& employee,
                             const std::string& operator_id, const Period& period);

std::string explanation_text(const nlohmann::json& explanation);

}  // namespace kq::tool
