// Start-up and unload. Start-up has nothing to do: the slots are constant-initialized absent.
// Unload releases the six slots in their order and calls no host service.

#include "boundary/slots.h"

#if defined(_WIN32)
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_DETACH) kq::module_slots().release_all();
  return TRUE;
}

#else

__attribute__((destructor)) static void release_slots_at_unload() { kq::module_slots().release_all(); }

#endif
