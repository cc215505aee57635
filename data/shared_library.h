// A shared library found by bare file name, POSIX or Win32 behind it.
#pragma once

#include <string>

namespace kq {

class SharedLibrary {
 public:
  // Loads the library by its file name alone; a missing library leaves the object empty.
  explicit SharedLibrary(const char* file_name) noexcept;
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  bool loaded() const noexcept { return handle_ != nullptr; }

  // The address of an exported function, or null when it is missing.
  void* symbol(const char* name) const noexcept;

  // Casts a looked-up symbol to the function type it has.
  template <typename Function>
  Function* function(const char* name) const noexcept {
    return reinterpret_cast<Function*>(symbol(name));
  }

 private:
  void* handle_ = nullptr;
};

}  // namespace kq
