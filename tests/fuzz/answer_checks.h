// Checks of the module's answers. A check that fails aborts, which libFuzzer reports as a
// finding with the input that caused it.
#pragma once

#include <string_view>

#include "data/text.h"

namespace kq::fuzz {

// Aborts with `what` when the condition does not hold.
void require(bool holds, const char* what);

// The text of an answer that must be one: aborts on a null pointer, and reading it up to its NUL
// lets ASan catch a text that has none.
std::string_view answered_text(const char* answer, const char* routine);

// The year without leading zeros (100 to 9999), then "-MM-DD" with a month and a day in range.
bool is_date_key(std::string_view text);

// A date key for a datetime; one that is not finite or lies far outside the years 100 to 9999
// gives the key of day 0.
void check_date_key(const char* answer, double datetime);

// What a scoring run may answer: "", one of its fixed answers, or a score in plain decimals.
void check_score(const char* answer);

// A dispatcher's answer for `service` and the block's texts: no text exactly when no service
// runs (an unknown name, or fewer items than the service needs), else a text of its service.
void check_dispatcher_answer(const char* answer, const char* service, const TextList& items);

}  // namespace kq::fuzz
