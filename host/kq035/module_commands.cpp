// call, datekey, version and interface: the module's other routines.

#include <cstdio>

#include <fmt/format.h>

#include "host/kq035/commands.h"
#include "host/text_encoding.h"
#include "host/kq035/module.h"
#include "report/visible_text.h"

namespace kq::tool {

std::string module_path_of(const CommonOptions& options) {
  return options.module_path.empty() ? default_module_path() : options.module_path;
}

int call_command(const CommonOptions& options, const std::string& name, const std::vector<std::string>& items,
                 const std::string& menu) {
  const Module module(module_path_of(options));
  Connection connection(resolve_target(options.connection));
  std::vector<std::string> gbk_items;
  for (const std::string& item : items) gbk_items.push_back(to_gbk(item));
  const auto answer =
      module.call(connection.handle(), to_gbk(options.operator_id), to_gbk(menu), to_gbk(name), gbk_items);
  if (!answer) {
    warn(name + " answered no text");
    return 5;
  }
  print(report::visible_gbk(*answer) + "\n");
  return 0;
}

int datekey_command(const CommonOptions& options, const std::string& datetime) {
  const Module module(module_path_of(options));
  print(to_utf8(module.date_key(command_line_datetime(datetime))) + "\n");
  return 0;
}

int version_command(const CommonOptions& options) {
  print(to_utf8(Module(module_path_of(options)).version_info()));
  return 0;
}

int interface_command(const CommonOptions& options) {
  print(to_utf8(Module(module_path_of(options)).interface_info()));
  return 0;
}

}  // namespace kq::tool
