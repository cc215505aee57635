// The connection registry of the common-service library dll_Castrel.so, loaded by its bare
// name so that the module, the in-process core and the tool share one instance of it.
#pragma once

#include <cstdint>

typedef struct st_mysql MYSQL;

namespace kq::tool {

int32_t register_connection(MYSQL* connection);
void unregister_connection(int32_t handle) noexcept;

}  // namespace kq::tool
