#include "host/kq035/help_formatter.h"

#include <string>

#include "host/kq035/value_types.h"
#include "report/text_width.h"
#include "report/translation.h"

namespace kq::tool {
namespace {

using report::tr;

// One line of help: the name, padded to the column of descriptions by the columns it takes on a
// terminal (a type word in Chinese takes two a character), else the description on the next line.
std::string help_line(const std::string& name, const std::string& description, std::size_t column) {
  std::string line = "  " + name;
  const std::size_t width = report::display_width(line);
  if (!description.empty()) {
    line += width >= column ? "\n" + std::string(column, ' ') : std::string(column - width, ' ');
    for (const char c : description) line += c == '\n' ? "\n" + std::string(column, ' ') : std::string(1, c);
  }
  return line + "\n";
}

// Descriptions that the command-line library writes itself, for the catalog.
[[maybe_unused]] constexpr const char* library_descriptions[] = {
    N_("Print this help message and exit"),
    N_("Display program version information and exit"),
};

class TranslatedHelp : public CLI::Formatter {
 public:
  TranslatedHelp() {
    label("Usage", tr("Usage"));
    label("OPTIONS", tr("OPTIONS"));
    label("SUBCOMMAND", tr("SUBCOMMAND"));
    label("REQUIRED", tr("REQUIRED"));
    label("Needs", tr("Needs"));
    label("Excludes", tr("Excludes"));
  }

  std::string make_group(std::string group, bool is_positional, std::vector<const CLI::Option*> opts) const override {
    return Formatter::make_group(tr(group), is_positional, std::move(opts));
  }

  std::string make_subcommands(const CLI::App* app, CLI::AppFormatMode mode) const override {
    std::string text = Formatter::make_subcommands(app, mode);
    const std::string heading = "\nSubcommands:\n";
    if (const auto at = text.find(heading); at != std::string::npos) {
      text.replace(at, heading.size(), "\n" + tr(std::string("Subcommands")) + ":\n");
    }
    return text;
  }

  std::string make_subcommand(const CLI::App* sub) const override {
    return help_line(sub->get_display_name(true), tr(sub->get_description()), column_width_);
  }

  std::string make_option(const CLI::Option* option, bool is_positional) const override {
    return help_line(make_option_name(option, is_positional) + make_option_opts(option), make_option_desc(option), column_width_);
  }

  std::string make_description(const CLI::App* app) const override {
    const std::string description = tr(app->get_description());
    return description.empty() ? std::string() : description + "\n";
  }

  std::string make_option_desc(const CLI::Option* option) const override { return tr(option->get_description()); }

  // The value's type opens the option's details (" TEXT:{a,b}=a REQUIRED"): its words translated.
  std::string make_option_opts(const CLI::Option* option) const override {
    std::string opts = Formatter::make_option_opts(option);
    const std::string type = " " + option->get_type_name();
    if (type.size() > 1 && opts.rfind(type, 0) == 0) opts.replace(0, type.size(), " " + reader_value_type(option->get_type_name()));
    return opts;
  }

  std::string make_footer(const CLI::App* app) const override {
    const std::string footer = tr(app->get_footer());
    return footer.empty() ? std::string() : footer + "\n";
  }
};

// The headings that the formatter above looks up by their English words.
[[maybe_unused]] constexpr const char* group_headings[] = {N_("Options"), N_("Positionals"), N_("Subcommands")};

}  // namespace

std::shared_ptr<CLI::Formatter> translated_help_formatter() { return std::make_shared<TranslatedHelp>(); }

}  // namespace kq::tool
