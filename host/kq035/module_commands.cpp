// call, datekey, version and interface: the module's other routines.

#include <fmt/format.h>

#include <algorithm>

#include "data/datetime.h"
#include "data/text_encoding.h"
#include "host/kq035/commands.h"
#include "host/kq035/module.h"
#include "report/translation.h"
#include "report/visible_text.h"

namespace kq::tool {
namespace {

// The dispatcher's services as the module reads their items.
struct ServiceItems {
  const char* name;
  std::vector<const char*> items;
  std::vector<std::size_t> datetimes;  // positions of the items read as datetimes
};

const std::vector<ServiceItems>& dispatcher_services() {
  static const std::vector<ServiceItems> services{
      // TRANSLATORS: the items that a service of the module takes, as a message lists them.
      {"外部接口_统计考勤分数", {N_("employee"), N_("first day"), N_("last day")}, {1, 2}},
      {"方法_判断是否是免签人员", {N_("employee")}, {}},
      {"方法_取格式年月日", {N_("datetime")}, {0}},
      {"系统接口_取版本信息", {}, {}},
      {"系统接口_取接口信息", {}, {}},
  };
  return services;
}

const ServiceItems* find_service(const std::string& name) {
  const auto& services = dispatcher_services();
  const auto found = std::find_if(services.begin(), services.end(), [&name](const ServiceItems& s) { return name == s.name; });
  return found == services.end() ? nullptr : &*found;
}

// The module reads an unreadable datetime as 1899-12-30: passed on as it stands, with a warning.
void warn_unreadable_datetimes(const ServiceItems& service, const std::vector<std::string>& items) {
  for (const std::size_t position : service.datetimes) {
    if (position < items.size() && !parse_datetime(to_gbk(items[position]))) {
      warn(report::tr_format("{item} is not a date: the module reads it as 1899-12-30", fmt::arg("item", items[position])));
    }
  }
}

// Why the dispatcher answered no text.
std::string no_text_reason(const std::string& name, const std::vector<std::string>& items) {
  const ServiceItems* service = find_service(name);
  if (service == nullptr) {
    std::string names;
    for (const ServiceItems& known : dispatcher_services()) names += std::string(names.empty() ? "" : ", ") + known.name;
    return report::tr_format("{name} is no service of the module (its services: {services})", fmt::arg("name", name),
                             fmt::arg("services", names));
  }
  std::string wanted;
  for (const char* item : service->items) wanted += std::string(wanted.empty() ? "" : report::tr(", ")) + report::tr(item);
  return report::tr_format("{name} needs {count} items ({items}), {given} given", fmt::arg("name", name),
                           fmt::arg("count", service->items.size()), fmt::arg("items", wanted), fmt::arg("given", items.size()));
}

}  // namespace

std::string module_path_of(const CommonOptions& options) {
  return options.module_path.empty() ? default_module_path() : options.module_path;
}

int call_command(const CommonOptions& options, const std::string& name, const std::vector<std::string>& items,
                 const std::string& menu) {
  const Module module(module_path_of(options));
  Connection connection(resolve_target(options.connection));
  if (const ServiceItems* service = find_service(name)) warn_unreadable_datetimes(*service, items);
  std::vector<std::string> gbk_items;
  for (const std::string& item : items) gbk_items.push_back(to_gbk(item));
  const auto answer =
      module.call(connection.handle(), to_gbk(options.operator_id), to_gbk(menu), to_gbk(name), gbk_items);
  if (!answer) {
    warn(report::tr_format("{name} answered no text: {reason}", fmt::arg("name", name), fmt::arg("reason", no_text_reason(name, items))));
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
