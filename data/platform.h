// The calling convention of the host's 32-bit Windows boundary; nothing elsewhere.
#pragma once

#if defined(_WIN32)
#define KQ_STDCALL __stdcall
#else
#define KQ_STDCALL
#endif
