#include "data/client_api.h"

namespace kq {

bool ClientApi::complete() const noexcept {
  return real_query && store_result && use_result && free_result && num_rows && num_fields && fetch_field_direct &&
         fetch_row && fetch_lengths && real_escape_string && error_number && get_server_info;
}

#if !defined(_WIN32)

const ClientApi& client_api() noexcept {
  static constexpr ClientApi linked{&mysql_real_query,   &mysql_store_result,   &mysql_use_result,
                                    &mysql_free_result,  &mysql_num_rows,     &mysql_num_fields,     &mysql_fetch_field_direct,
                                    &mysql_fetch_row,    &mysql_fetch_lengths,  &mysql_real_escape_string,
                                    &mysql_errno,        &mysql_get_server_info};
  return linked;
}

#endif

}  // namespace kq
