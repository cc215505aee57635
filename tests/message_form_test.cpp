// Messages of a known form read back into their parts: the whole message must have the form,
// each hole holds only its kind of characters, and an earlier hole takes all that the rest leaves.
#include <gtest/gtest.h>

#include "host/kq035/message_form.h"

namespace kq::tool {
namespace {

using Parts = std::optional<std::vector<std::string>>;

TEST(MessageFormTest, HolesHoldTheirKindAndTheEarlierTakesTheMost) {
  const std::vector<Hole> range{{"value"}, {"low"}, {"high"}};
  const std::vector<Hole> choices{{"value"}, {"choices", HoleKind::braced}};
  const std::vector<Hole> option{{"option", HoleKind::word}};
  const std::vector<Hole> checked{{"option", HoleKind::word}, {"problem"}};
  const std::vector<Hole> missing{{"option", HoleKind::word}, {"count", HoleKind::digits}, {"type", HoleKind::word}};
  const std::vector<Hole> typed{{"type", HoleKind::capitals}, {"range"}};
  struct Case {
    std::string message, form;
    std::vector<Hole> holes;
    Parts parts;
  };
  const std::string ranged = "Value {value} not in range {low} to {high}";
  const std::string converted = "Value {value} could not be converted";
  const std::vector<Case> cases{
      {"Value 20 not in range 100 to 9999", ranged, range, Parts({"20", "100", "9999"})},
      {"Value 5 not in range 1 to 9 to 10", ranged, range, Parts({"5", "1 to 9", "10"})},
      {"Value 5 not in range 1", ranged, range, std::nullopt},
      {"pdf not in {table,csv}", "{value} not in {choices}", choices, Parts({"pdf", "{table,csv}"})},
      {"a not in b not in {x}", "{value} not in {choices}", choices, Parts({"a not in b", "{x}"})},
      {"pdf not in {table} or so", "{value} not in {choices}", choices, std::nullopt},
      {"pdf not in table", "{value} not in {choices}", choices, std::nullopt},
      {"--year is required", "{option} is required", option, Parts({"--year"})},
      {"the year is required", "{option} is required", option, std::nullopt},
      {"--year is required!", "{option} is required", option, std::nullopt},
      {"--a:b: c: d", "{option}: {problem}", checked, Parts({"--a:b", "c: d"})},
      {"--a\tb is required", "{option} is required", option, std::nullopt},
      {"--month: 1 required TEXT missing", "{option}: {count} required {type} missing", missing,
       Parts({"--month", "1", "TEXT"})},
      {"--month: one required TEXT missing", "{option}: {count} required {type} missing", missing, std::nullopt},
      {"Value  could not be converted", converted, {{"value"}}, Parts({""})},
      {"Value a\nb could not be converted", converted, {{"value"}}, std::nullopt},
      {"Value a\rb could not be converted", converted, {{"value"}}, std::nullopt},
      {"UINT in [1 - 86400]", "{type} in [{range}]", typed, Parts({"UINT", "1 - 86400"})},
      {"Uint in [1 - 86400]", "{type} in [{range}]", typed, std::nullopt},
      {"A subcommand is required", "A subcommand is required", {}, Parts(std::vector<std::string>{})},
      {"A subcommand is required.", "A subcommand is required", {}, std::nullopt},
      {"", "{value}", {{"value"}}, Parts({""})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(holes_in(c.message, c.form, c.holes), c.parts) << c.message << " as " << c.form;
  }
}

}  // namespace
}  // namespace kq::tool
