#include "host/kq035/parse_errors.h"

#include <fmt/args.h>

#include <optional>
#include <regex>
#include <vector>

#include "host/kq035/value_types.h"
#include "report/translation.h"

namespace kq::tool {
namespace {

// A form of the library's messages: the parts it fills in, named as in the message of the catalog.
struct MessageForm {
  std::regex english;
  const char* message;
  std::vector<const char*> parts;
  // The part that names a value type (TEXT, UINT), shown in the reader's words.
  const char* type_part = nullptr;
};

std::string filled(const MessageForm& form, const std::smatch& match) {
  fmt::dynamic_format_arg_store<fmt::format_context> arguments;
  for (std::size_t i = 0; i < form.parts.size(); ++i) {
    std::string part = match[i + 1].str();
    if (form.type_part != nullptr && std::string_view(form.parts[i]) == form.type_part) part = reader_value_type(part);
    arguments.push_back(fmt::arg(form.parts[i], part));
  }
  return fmt::vformat(report::tr(form.message), arguments);
}

std::optional<std::string> in_a_known_form(const std::string& message, const std::vector<MessageForm>& forms) {
  for (const MessageForm& form : forms) {
    std::smatch match;
    if (std::regex_match(message, match, form.english)) return filled(form, match);
  }
  return std::nullopt;
}

// What a value check says of the value given to an option, after "OPTION: ".
const std::vector<MessageForm>& value_problems() {
  static const std::vector<MessageForm> forms{
      {std::regex(R"(Value (.*) not in range (.*) to (.*))"), N_("Value {value} not in range {low} to {high}"),
       {"value", "low", "high"}},
      {std::regex(R"((.*) not in (\{.*\}))"), N_("{value} not in {choices}"), {"value", "choices"}},
      {std::regex(R"(Value (.*) could not be converted)"), N_("Value {value} could not be converted"), {"value"}},
  };
  return forms;
}

const std::vector<MessageForm>& command_line_mistakes() {
  static const std::vector<MessageForm> forms{
      {std::regex(R"(The following argument was not expected: (.*))"),
       N_("The following argument was not expected: {arguments}"), {"arguments"}},
      {std::regex(R"(The following arguments were not expected: (.*))"),
       N_("The following arguments were not expected: {arguments}"), {"arguments"}},
      {std::regex(R"(A subcommand is required)"), N_("A subcommand is required"), {}},
      {std::regex(R"((\S+) is required)"), N_("{option} is required"), {"option"}},
      {std::regex(R"((\S+) requires (\S+))"), N_("{option} requires {other}"), {"option", "other"}},
      {std::regex(R"((\S+) excludes (\S+))"), N_("{option} excludes {other}"), {"option", "other"}},
      {std::regex(R"(Could not convert: (\S+) = (.*))"), N_("Could not convert: {option} = {value}"), {"option", "value"}},
      {std::regex(R"((\S+): (\d+) required (\S+) missing)"), N_("{option}: {count} required {type} missing"),
       {"option", "count", "type"}, "type"},
      {std::regex(R"((\S+): too many inputs for a flag)"), N_("{option}: too many inputs for a flag"), {"option"}},
      {std::regex(R"((\S+): Should be true/false or a number)"), N_("{option}: Should be true/false or a number"),
       {"option"}},
  };
  return forms;
}

}  // namespace

std::string reader_parse_error(const std::string& message) {
  if (auto known = in_a_known_form(message, command_line_mistakes())) return *known;
  // "OPTION: what its value check found", the check's own words when the form is not the library's.
  static const std::regex checked(R"((\S+): (.*))");
  std::smatch match;
  if (!std::regex_match(message, match, checked)) return message;
  const std::string problem = match[2].str();
  return report::tr_format("{option}: {problem}", fmt::arg("option", match[1].str()),
                           fmt::arg("problem", in_a_known_form(problem, value_problems()).value_or(problem)));
}

}  // namespace kq::tool
