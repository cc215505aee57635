/* kq035_common_service.h: the connection registry of the common-service library, for Linux hosts
 * of the attendance module 035.
 *
 * The module's database handle is a 32-bit number, which cannot hold a pointer on Linux: the host
 * registers its MYSQL connection here and passes the handle that it gets back. The module finds
 * the connection through the same registry, in the common-service library that it loads by the
 * host's bare name dll_Castrel.so; the installed library is that file too, so a host and the
 * module share one registry however each of them loads it. The registry only names connections:
 * it never opens, uses or closes one.
 *
 * A host either links the library (pkg-config kq035_common_service, CMake kq035::common_service)
 * and calls the functions below, or loads it with dlopen(KQ035_COMMON_SERVICE_LIBRARY) and finds
 * them with dlsym through the kq035_connection_*_fn types. On 32-bit Windows the handle is the
 * MYSQL* itself and there is no registry. */
#ifndef KQ035_COMMON_SERVICE_H
#define KQ035_COMMON_SERVICE_H

#include <stdint.h>

#if !defined(_WIN32)

/* The library's file name for dlopen, which the dynamic linker finds in the library folder of the
 * installation (after a prefix install: with that folder on the host's RUNPATH). */
#define KQ035_COMMON_SERVICE_LIBRARY "libkq035_common_service.so.2"

#define KQ035_COMMON_SERVICE_VISIBLE __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

struct st_mysql;

/* A new handle for the connection, never 0. Register a connection before passing its handle to
 * the module, and unregister it before closing the connection. */
KQ035_COMMON_SERVICE_VISIBLE int32_t kq_connection_register(struct st_mysql* connection);
typedef int32_t (*kq035_connection_register_fn)(struct st_mysql* connection);

/* Forgets the handle; an unknown handle is left alone. */
KQ035_COMMON_SERVICE_VISIBLE void kq_connection_unregister(int32_t handle);
typedef void (*kq035_connection_unregister_fn)(int32_t handle);

/* The connection that the handle names, or a null pointer for an unknown handle. */
KQ035_COMMON_SERVICE_VISIBLE struct st_mysql* kq_connection_get(int32_t handle);
typedef struct st_mysql* (*kq035_connection_get_fn)(int32_t handle);

#ifdef __cplusplus
}
#endif

#endif

#endif /* KQ035_COMMON_SERVICE_H */
