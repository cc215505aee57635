#include "host/kq035/parse_errors.h"

#include <fmt/args.h>

#include <optional>
#include <vector>

#include "host/kq035/message_form.h"
#include "host/kq035/value_types.h"
#include "report/translation.h"

namespace kq::tool {
namespace {

// A form of the library's messages: its English with the parts it fills in, named as in the catalog.
struct MessageForm {
  const char* message;
  std::vector<Hole> parts;
  // The part that names a value type (TEXT, UINT), shown in the reader's words.
  const char* type_part = nullptr;
};

std::string filled(const MessageForm& form, const std::vector<std::string>& found) {
  fmt::dynamic_format_arg_store<fmt::format_context> arguments;
  for (std::size_t i = 0; i < form.parts.size(); ++i) {
    const char* name = form.parts[i].name;
    const bool is_type = form.type_part != nullptr && std::string_view(name) == form.type_part;
    arguments.push_back(fmt::arg(name, is_type ? reader_value_type(found[i]) : found[i]));
  }
  return fmt::vformat(report::tr(form.message), arguments);
}

std::optional<std::string> in_a_known_form(const std::string& message, const std::vector<MessageForm>& forms) {
  for (const MessageForm& form : forms) {
    if (const auto found = holes_in(message, form.message, form.parts)) return filled(form, *found);
  }
  return std::nullopt;
}

constexpr HoleKind word = HoleKind::word;

// What a value check says of the value given to an option, after "OPTION: ".
const std::vector<MessageForm>& value_problems() {
  static const std::vector<MessageForm> forms{
      {N_("Value {value} not in range {low} to {high}"), {{"value"}, {"low"}, {"high"}}},
      {N_("{value} not in {choices}"), {{"value"}, {"choices", HoleKind::braced}}},
      {N_("Value {value} could not be converted"), {{"value"}}},
  };
  return forms;
}

const std::vector<MessageForm>& command_line_mistakes() {
  static const std::vector<MessageForm> forms{
      {N_("The following argument was not expected: {arguments}"), {{"arguments"}}},
      {N_("The following arguments were not expected: {arguments}"), {{"arguments"}}},
      {N_("A subcommand is required"), {}},
      {N_("{option} is required"), {{"option", word}}},
      {N_("{option} requires {other}"), {{"option", word}, {"other", word}}},
      {N_("{option} excludes {other}"), {{"option", word}, {"other", word}}},
      {N_("Could not convert: {option} = {value}"), {{"option", word}, {"value"}}},
      {N_("{option}: {count} required {type} missing"), {{"option", word}, {"count", HoleKind::digits}, {"type", word}},
       "type"},
      {N_("{option}: too many inputs for a flag"), {{"option", word}}},
      {N_("{option}: Should be true/false or a number"), {{"option", word}}},
  };
  return forms;
}

}  // namespace

std::string reader_parse_error(const std::string& message) {
  if (auto known = in_a_known_form(message, command_line_mistakes())) return *known;
  // "OPTION: what its value check found", the check's own words when the form is not the library's.
  const auto checked = holes_in(message, "{option}: {problem}", {{"option", word}, {"problem"}});
  if (!checked) return message;
  const std::string& problem = (*checked)[1];
  return report::tr_format("{option}: {problem}", fmt::arg("option", (*checked)[0]),
                           fmt::arg("problem", in_a_known_form(problem, value_problems()).value_or(problem)));
}

}  // namespace kq::tool
