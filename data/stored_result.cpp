#include "data/stored_result.h"

namespace kq {

void FreeResult::operator()(MYSQL_RES* result) const noexcept { client_api().free_result(result); }

long column_index(MYSQL_RES* result, std::string_view column) noexcept {
  const ClientApi& api = client_api();
  const unsigned int count = api.num_fields(result);
  for (unsigned int i = 0; i < count; ++i) {
    const MYSQL_FIELD* field = api.fetch_field_direct(result, i);
    if (field != nullptr && field->name != nullptr && column == field->name) return static_cast<long>(i);
  }
  return -1;
}

}  // namespace kq
