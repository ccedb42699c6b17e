// The one owner of a Windows handle, closed when it goes.
#pragma once

#include <windows.h>

#include <utility>

namespace textui {

class UniqueHandle {
 public:
  UniqueHandle() = default;
  // Null and INVALID_HANDLE_VALUE both hold none.
  explicit UniqueHandle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(std::exchange(other.handle_, nullptr));
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != nullptr; }
  void reset(HANDLE handle = nullptr) {
    if (handle_ != nullptr) CloseHandle(handle_);
    handle_ = handle == INVALID_HANDLE_VALUE ? nullptr : handle;
  }

 private:
  HANDLE handle_ = nullptr;
};

// The console's input (CONIN$) or screen (CONOUT$), opened by name so that
// redirected standard handles don't matter: the console stands for
// /dev/tty. Not inherited: an outside program gets the console through its
// standard handles.
inline UniqueHandle OpenConsole(const wchar_t* name) {
  return UniqueHandle(CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
}

}  // namespace textui
