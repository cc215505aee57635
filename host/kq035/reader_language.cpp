/*
 * Finds the message catalogs from the executable's real path, so that they are found whatever the
 * current directory or the calling link.
 */
#include "host/kq035/reader_language.h"

#include <filesystem>

#include "report/translation.h"

namespace kq::tool {

void follow_reader_language() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return;  // English, as without a catalog
  report::use_reader_language((executable.parent_path() / KQ_TOOL_TO_LOCALEDIR).lexically_normal().string());
}

}  // namespace kq::tool
