// The tool's lines on stderr ("kq035: …") and its writes to stdout. Words that followed -p on the
// command line may be a password typed by habit: they are never shown in a message.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kq::tool {

// Words that no message may show.
void hide_in_messages(std::vector<std::string> words);
// The text with each whole occurrence of a hidden word replaced by "***".
std::string shown(std::string_view text);

// One line "kq035: text" on stderr, the text in its visible form (report/visible_text.h).
void warn(std::string_view text);

// Writes text to stdout as it is; throws a ToolError when it cannot be written (a full disk,
// a closed pipe).
void print(std::string_view text);
// Throws a ToolError when what was written to stdout could not all reach it.
void finish_output();

}  // namespace kq::tool
