// The host's connection registry, kept by the common-service library where a pointer does not
// fit in the 32-bit database handle. Handles are never 0.
#pragma once

#include <cstdint>

typedef struct st_mysql MYSQL;

extern "C" {
__attribute__((visibility("default"))) int32_t kq_connection_register(MYSQL* connection);
__attribute__((visibility("default"))) void kq_connection_unregister(int32_t handle);
__attribute__((visibility("default"))) MYSQL* kq_connection_get(int32_t handle);
}
