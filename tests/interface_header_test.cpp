// The public header and the Windows export table name the same six routines: each GBK export name
// of kq035.h maps, in boundary/kq035.def, to the C function that the header declares for it.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <type_traits>

#include "kq035.h"

extern "C" int kq035_header_compiles_as_c(void);

namespace {

// Each routine that the header declares has the type of its function-pointer type.
static_assert(std::is_same_v<decltype(&kq_is_exempt), kq035_is_exempt_fn>);
static_assert(std::is_same_v<decltype(&kq_date_key), kq035_date_key_fn>);
static_assert(std::is_same_v<decltype(&kq_call), kq035_call_fn>);
static_assert(std::is_same_v<decltype(&kq_score), kq035_score_fn>);
static_assert(std::is_same_v<decltype(&kq_version_info), kq035_version_info_fn>);
static_assert(std::is_same_v<decltype(&kq_interface_info), kq035_interface_info_fn>);

// The header's export names, each with the name of the function it declares for it.
#define KQ_ROUTINE(function, export_name) \
  { export_name, #function }
const std::map<std::string, std::string> header_routines{
    KQ_ROUTINE(kq_is_exempt, KQ035_NAME_IS_EXEMPT),       KQ_ROUTINE(kq_date_key, KQ035_NAME_DATE_KEY),
    KQ_ROUTINE(kq_call, KQ035_NAME_CALL),                 KQ_ROUTINE(kq_score, KQ035_NAME_SCORE),
    KQ_ROUTINE(kq_version_info, KQ035_NAME_VERSION_INFO), KQ_ROUTINE(kq_interface_info, KQ035_NAME_INTERFACE_INFO)};
#undef KQ_ROUTINE

// Export name to function name, from the EXPORTS lines `"NAME"=function@bytes @ordinal`.
std::map<std::string, std::string> def_file_exports(const char* path) {
  std::ifstream file(path, std::ios::binary);
  std::map<std::string, std::string> exports;
  for (std::string line; std::getline(file, line);) {
    const std::size_t open = line.find('"');
    const std::size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    if (close == std::string::npos || line.compare(close + 1, 1, "=") != 0) continue;
    const std::size_t at = line.find('@', close);
    exports[line.substr(open + 1, close - open - 1)] = line.substr(close + 2, at - close - 2);
  }
  return exports;
}

TEST(InterfaceHeader, NamesTheSixRoutinesOfTheExportTable) {
  EXPECT_EQ(header_routines.size(), 6u);
  EXPECT_EQ(def_file_exports(KQ_DEF_FILE), header_routines);
}

TEST(InterfaceHeader, CompilesAsC) { EXPECT_EQ(kq035_header_compiles_as_c(), 6); }

}  // namespace
