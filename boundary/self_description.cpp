#include "boundary/self_description.h"

#include "boundary/contact_settings.h"
#include "boundary/slots.h"
#include "data/host_services.h"
#include "data/module_identity.h"

namespace kq {
namespace {

constexpr char version_info_location[] = "001_035_2030_004";
constexpr char interface_info_location[] = "001_035_2030_005";

// One line of the version-information text: "label：value", CR LF.
std::string version_line(const char* label, const char* value) {
  return std::string(label).append("：").append(value).append("\r\n");
}

constexpr char interface_text[] =
    ".版本 2\r\n"
    "\r\n"
    ".子程序 外部接口_统计考勤分数, 文本型, 公开\r\n"
    ".参数 参数_Mysql句柄, 整数型\r\n"
    ".参数 参数_考勤人员编号, 文本型, , 查考勤记录的员工编号\r\n"
    ".参数 参数_操作员工编号, 文本型, , 用的人的员工编号\r\n"
    ".参数 参数_考勤月份开始时间, 日期时间型\r\n"
    ".参数 参数_考勤月份结束时间, 日期时间型\r\n"
    "\r\n"
    "\r\n"
    ".版本 2\r\n"
    "\r\n"
    ".子程序 系统接口_取版本信息, 文本型, 公开\r\n"
    "\r\n"
    "\r\n"
    ".子程序 系统接口_取接口信息, 文本型, 公开\r\n"
    "\r\n"
    ".版本 2\r\n"
    "\r\n"
    ".子程序 方法_判断是否是免签人员, 逻辑型, 公开, 错误号:002\r\n"
    ".参数 参数_员工编号, 文本型, , 查询考勤记录的员工编号\r\n"
    ".参数 参数_MYSQL句柄, 整数型\r\n"
    ".版本 2\r\n"
    "\r\n"
    ".子程序 方法_取格式年月日, 文本型, 公开, 错误号:003\r\n"
    ".参数 参数_日期时间, 日期时间型\r\n"
    ".版本 2\r\n"
    "\r\n"
    ".子程序 外部接口_调用dll, 文本型, 公开, 006\r\n"
    ".参数 参数_句柄, 整数型\r\n"
    ".参数 参数_员工编号, 文本型\r\n"
    ".参数 参数_菜单编号, 文本型\r\n"
    ".参数 参数_标志, 文本型\r\n"
    ".参数 参数_附加参数, 整数型\r\n"
    ".参数 参数_数组个数, 整数型\r\n";

static_assert(sizeof interface_text - 1 == 859, "the interface-declaration text is 859 bytes");

}  // namespace

std::string version_info() {
  kq::report_location(version_info_location, current_operator());
  return version_line("模块编号", module_number)
      .append(version_line("模块名称", "考勤"))
      .append(version_line("模块版本", module_version))
      .append(version_line("发布日期", "2007-01-23"))
      .append(version_line("作者姓名", contact::author))
      .append(version_line("邮政编码", contact::postcode))
      .append(version_line("通信地址", contact::address))
      .append(version_line("电话号码", contact::phone))
      .append(version_line("传真号码", contact::fax))
      .append(version_line("电子信箱", contact::email))
      .append(version_line("主页地址", contact::homepage))
      .append(version_line("其它信息", "祝您一帆风顺，心想事成！"));
}

std::string interface_info() {
  kq::report_location(interface_info_location, current_operator());
  return interface_text;
}

}  // namespace kq
