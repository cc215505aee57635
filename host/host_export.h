// Exports of the host stand-ins under GBK names: asm labels on Linux, the .def file on Windows.
#pragma once

#include "data/platform.h"

#if defined(_WIN32)
#define KQ_HOST_EXPORT(gbk_name)
#define KQ_HOST_VISIBLE
#else
#define KQ_HOST_EXPORT(gbk_name) __asm__(gbk_name)
#define KQ_HOST_VISIBLE __attribute__((visibility("default")))
#endif
