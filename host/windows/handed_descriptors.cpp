// Descriptors handed over on Windows: inheritable duplicates of their
// handles, named by the handles' values, which a started program inherits
// with the same values.
#include "host/handed_descriptors.h"

#include <fcntl.h>

#include <charconv>

#include "host/windows/handle_below.h"

namespace host {

HandedDescriptors::HandedDescriptors(std::initializer_list<int> fds) {
  const HANDLE process = GetCurrentProcess();
  for (int fd : fds) {
    HANDLE copy = nullptr;
    const HANDLE handle = windows::HandleOf(fd);
    const bool made = handle != INVALID_HANDLE_VALUE &&
                      DuplicateHandle(process, handle, process, &copy, 0, TRUE, DUPLICATE_SAME_ACCESS);
    copies_.push_back(made ? static_cast<long long>(reinterpret_cast<intptr_t>(copy)) : -1);
  }
}

HandedDescriptors::~HandedDescriptors() {
  for (long long copy : copies_) {
    if (copy >= 0) CloseHandle(reinterpret_cast<HANDLE>(static_cast<intptr_t>(copy)));
  }
}

// Only a handle this process inherited open on a file or directory is
// taken: a number naming a console, a pipe or nothing is refused.
std::optional<int> TakeHandedDescriptor(std::string_view number) {
  unsigned long long value = 0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc() || end != number.data() + number.size() || value == 0) return std::nullopt;
  const HANDLE handle = reinterpret_cast<HANDLE>(static_cast<intptr_t>(value));
  DWORD flags = 0;
  if (!GetHandleInformation(handle, &flags) || GetFileType(handle) != FILE_TYPE_DISK) return std::nullopt;
  SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (fd < 0) return std::nullopt;
  return fd;
}

}  // namespace host
