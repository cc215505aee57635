#include "bench/bench_server_statements.h"

#include "data/schema.h"
#include "data/text.h"

namespace kq::bench {
namespace {

constexpr char covering_index_name[] = "kq_bench_covering";

}  // namespace

std::string create_covering_index() {
  using namespace schema;
  return join({"CREATE INDEX ", covering_index_name, " ON ", punches, " (`", punch_employee, "`, `", punch_time, "`, `",
               punch_shift, "`, `", punch_category, "`)"});
}

std::string drop_covering_index() { return join({"DROP INDEX ", covering_index_name, " ON ", schema::punches}); }

}  // namespace kq::bench
