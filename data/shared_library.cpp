#include "data/shared_library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace kq {

#if defined(_WIN32)

SharedLibrary::SharedLibrary(const char* file_name) noexcept
    : handle_(reinterpret_cast<void*>(LoadLibraryA(file_name))) {}

SharedLibrary SharedLibrary::already_loaded(const char* file_name) noexcept {
  return SharedLibrary(Handle{}, reinterpret_cast<void*>(GetModuleHandleA(file_name)));
}

// The libraries stay loaded until the process ends: unloading them while the process detaches
// is unsafe on Windows.
SharedLibrary::~SharedLibrary() = default;

void* SharedLibrary::symbol(const char* name) const noexcept {
  if (handle_ == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

#else

SharedLibrary::SharedLibrary(const char* file_name) noexcept
    : handle_(dlopen(file_name, RTLD_NOW | RTLD_LOCAL)) {}

SharedLibrary SharedLibrary::already_loaded(const char* file_name) noexcept {
  return SharedLibrary(Handle{}, dlopen(file_name, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD));
}

SharedLibrary::~SharedLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

void* SharedLibrary::symbol(const char* name) const noexcept {
  return handle_ == nullptr ? nullptr : dlsym(handle_, name);
}

#endif

}  // namespace kq
