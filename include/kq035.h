/* kq035.h: the interface of the attendance module 035 (考勤), for C and C++ hosts.
 *
 * The module is libkq035.so on Linux and kq035.dll on 32-bit Windows. It exports six routines
 * under the GBK bytes of their Chinese names, which are not C identifiers: a host finds them with
 * dlsym or GetProcAddress and the KQ035_NAME_* constants below, and calls them through the
 * kq035_*_fn types. The C names declared here are the module's own definitions of them; a host
 * that links the module (on Linux, or on Windows with an import library: libkq035.dll.a for
 * MinGW-w64, kq035.lib for MSVC) calls them by these names.
 *
 * Texts are NUL-terminated GBK byte strings; a null pointer passes as the empty text. Every text
 * argument is copied before the routine works with it. A datetime is an OLE Automation date: days
 * since 1899-12-30, the fraction the time of day. A database handle names the host's open MySQL
 * connection, which the host opened with the GBK character set: on 32-bit Windows it is the
 * MYSQL* itself, on Linux a handle of the common-service library's connection registry, which
 * kq035_common_service.h declares (that library is the host's, not the module's). The
 * host calls the routines one at a time, never two at once. No routine raises or reports an
 * error: each signals only through its answer. */
#ifndef KQ035_H
#define KQ035_H

#include <stdint.h>

/* The calling convention of the six routines: __stdcall on Windows, the platform's own elsewhere. */
#if defined(_WIN32)
#define KQ035_CALL __stdcall
#else
#define KQ035_CALL
#endif

/* On Linux each routine's symbol is its GBK name. On Windows the module's .def file exports its
 * definitions under the GBK names. A host built with GCC (MinGW-w64) that links libkq035.dll.a
 * reaches each routine through that library's symbol: an underscore and the GBK name. A host built
 * with MSVC that links kq035.lib calls the C names as MSVC decorates them (_kq_score@28), which
 * kq035.lib names as aliases of the GBK exports. */
#if defined(_WIN32) && defined(__GNUC__) && !defined(_MSC_VER) && !defined(KQ035_BUILDING_MODULE)
#define KQ035_SYMBOL(gbk_name) __asm__("_" gbk_name)
#define KQ035_VISIBLE
#elif defined(_WIN32)
#define KQ035_SYMBOL(gbk_name)
#define KQ035_VISIBLE
#else
#define KQ035_SYMBOL(gbk_name) __asm__(gbk_name)
#define KQ035_VISIBLE __attribute__((visibility("default")))
#endif

/* The export names, GBK bytes. */
#define KQ035_NAME_IS_EXEMPT "\xb7\xbd\xb7\xa8\x5f\xc5\xd0\xb6\xcf\xca\xc7\xb7\xf1\xca\xc7\xc3\xe2\xc7\xa9\xc8\xcb\xd4\xb1" /* 方法_判断是否是免签人员 */
#define KQ035_NAME_DATE_KEY "\xb7\xbd\xb7\xa8\x5f\xc8\xa1\xb8\xf1\xca\xbd\xc4\xea\xd4\xc2\xc8\xd5"                      /* 方法_取格式年月日 */
#define KQ035_NAME_CALL "\xcd\xe2\xb2\xbf\xbd\xd3\xbf\xda\x5f\xb5\xf7\xd3\xc3\x64\x6c\x6c"                           /* 外部接口_调用dll */
#define KQ035_NAME_SCORE "\xcd\xe2\xb2\xbf\xbd\xd3\xbf\xda\x5f\xcd\xb3\xbc\xc6\xbf\xbc\xc7\xda\xb7\xd6\xca\xfd"      /* 外部接口_统计考勤分数 */
#define KQ035_NAME_VERSION_INFO "\xcf\xb5\xcd\xb3\xbd\xd3\xbf\xda\x5f\xc8\xa1\xb0\xe6\xb1\xbe\xd0\xc5\xcf\xa2"       /* 系统接口_取版本信息 */
#define KQ035_NAME_INTERFACE_INFO "\xcf\xb5\xcd\xb3\xbd\xd3\xbf\xda\x5f\xc8\xa1\xbd\xd3\xbf\xda\xd0\xc5\xcf\xa2"     /* 系统接口_取接口信息 */

#ifdef __cplusplus
extern "C" {
#endif

/* 方法_判断是否是免签人员: 1 when kqgl_mqry lists the employee, else 0 (also when the handle names
 * no connection). */
KQ035_VISIBLE int32_t KQ035_CALL kq_is_exempt(const char* employee, int32_t handle)
    KQ035_SYMBOL(KQ035_NAME_IS_EXEMPT);
typedef int32_t(KQ035_CALL* kq035_is_exempt_fn)(const char* employee, int32_t handle);

/* 方法_取格式年月日: the date key of the datetime, "YYYY-MM-DD". The text belongs to the module
 * and stays valid until this routine is called again or the module is unloaded. */
KQ035_VISIBLE const char* KQ035_CALL kq_date_key(double datetime) KQ035_SYMBOL(KQ035_NAME_DATE_KEY);
typedef const char*(KQ035_CALL* kq035_date_key_fn)(double datetime);

/* 外部接口_调用dll: runs the service named `service` (one of the other five routines' names) with
 * the `block_count` NUL-terminated texts laid end to end from `block_address`. A null pointer when
 * no service has that name or the block holds too few texts for it; `menu` is not read. The text
 * belongs to the module and stays valid until this routine is called again or the module is
 * unloaded; the other routines' answers stay as they were. */
KQ035_VISIBLE const char* KQ035_CALL kq_call(int32_t handle, const char* operator_id, const char* menu,
                                            const char* service, intptr_t block_address, int32_t block_count)
    KQ035_SYMBOL(KQ035_NAME_CALL);
typedef const char*(KQ035_CALL* kq035_call_fn)(int32_t handle, const char* operator_id, const char* menu,
                                               const char* service, intptr_t block_address, int32_t block_count);

/* 外部接口_统计考勤分数: the employee's attendance score over the period from `period_start` to
 * `period_end`: the score, "免签人员" for an employee exempt from clocking, "未排班" when a day has
 * no shift, "" when the server refused a statement or the connection was lost. Records
 * `operator_id` as the current operator, whom the other routines' location reports name. The text
 * belongs to the module and stays valid until this routine is called again or the module is
 * unloaded. */
KQ035_VISIBLE const char* KQ035_CALL kq_score(int32_t handle, const char* employee, const char* operator_id,
                                             double period_start, double period_end)
    KQ035_SYMBOL(KQ035_NAME_SCORE);
typedef const char*(KQ035_CALL* kq035_score_fn)(int32_t handle, const char* employee, const char* operator_id,
                                                double period_start, double period_end);

/* 系统接口_取版本信息: the version-information text, twelve lines ending in CR LF. The text belongs
 * to the module and stays valid until this routine is called again or the module is unloaded. */
KQ035_VISIBLE const char* KQ035_CALL kq_version_info(void) KQ035_SYMBOL(KQ035_NAME_VERSION_INFO);
typedef const char*(KQ035_CALL* kq035_version_info_fn)(void);

/* 系统接口_取接口信息: the declarations of the six routines in the host's declaration syntax. The
 * text belongs to the module and stays valid until this routine is called again or the module is
 * unloaded. */
KQ035_VISIBLE const char* KQ035_CALL kq_interface_info(void) KQ035_SYMBOL(KQ035_NAME_INTERFACE_INFO);
typedef const char*(KQ035_CALL* kq035_interface_info_fn)(void);

#ifdef __cplusplus
}
#endif

#endif /* KQ035_H */
