// A shared library found by bare file name, POSIX or Win32 behind it.
#pragma once

#include <stdexcept>
#include <string>
#include <type_traits>

namespace kq {

class SharedLibrary {
 public:
  // Loads the library by its file name alone; a missing library leaves the object empty.
  explicit SharedLibrary(const char* file_name) noexcept;
  // The library of that file name if the process has already loaded it, else an empty object: it
  // never loads one.
  static SharedLibrary already_loaded(const char* file_name) noexcept;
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

  // Points a function pointer of a function table at the export `name`; true when it is there.
  template <typename FunctionPointer>
  bool resolve(FunctionPointer& target, const char* name) const noexcept {
    target = function<std::remove_pointer_t<FunctionPointer>>(name);
    return target != nullptr;
  }

  // The same for a table that is of no use incomplete: throws std::runtime_error(missing + name).
  template <typename FunctionPointer>
  void require(FunctionPointer& target, const char* name, const std::string& missing) const {
    if (!resolve(target, name)) throw std::runtime_error(missing + name);
  }

 private:
  struct Handle {};
  SharedLibrary(Handle, void* handle) noexcept : handle_(handle) {}

  void* handle_ = nullptr;
};

}  // namespace kq
