// Why a score is what it is: the module's own phases, with an observer that records every
// phase's findings as JSON (UTF-8), printed as JSON or as readable text. Texts from the
// database longer than a limit are cut, with a note, so that no table can blow up the output.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "host/kq035/connection.h"
#include "host/kq035/period.h"
#include "report/employee_scorer.h"
#include "report/phrases.h"

namespace kq::tool {

// The longest text from the database that an explanation shows, in bytes.
inline constexpr std::size_t explained_text_limit = 1000;

// The words of the explanation's sentences (a reason, a note of a day): English in JSON, which
// scripts read, or the reader's language in the text for people.
using report::Phrases;

// Runs the module's phases in-process with the chosen engine on the connection; employee and
// operator in GBK. A snapshot that fails throws.
nlohmann::json explain_score(Connection& connection, report::EngineKind engine, const std::string& employee,
                             const std::string& operator_id, const Period& period, const Phrases& said);

// The explanation as lines for people.
std::string explanation_text(const nlohmann::json& explanation);

// "Mon–Fri", "Mon, Wed, Sat–Sun": the weekdays (1 Sunday to 7 Saturday) whose number the
// shift's workdays text holds, as the daily walk finds them.
std::string spelled_weekdays(const std::string& workdays, const Phrases& said = Phrases(Phrases::english));

}  // namespace kq::tool
