// The tool's --help in the reader's language: the descriptions, footers and headings that the
// command line is declared with in English, each looked up in the catalog as it is shown.
#pragma once

#include <CLI/CLI.hpp>

#include <memory>

namespace kq::tool {

std::shared_ptr<CLI::Formatter> translated_help_formatter();

}  // namespace kq::tool
