// The process's memory file for fuzz inputs.
#include "tests/fuzz/memory_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include "host/fd_io.h"

namespace fuzzsupport {

std::string MemoryFileWith(const std::uint8_t* data, std::size_t size) {
  static const int fd = memfd_create("fuzz-input", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, 0) != 0) return "";
  if (size > 0 && !host::WriteAllAt(fd, data, size, 0)) return "";
  return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace fuzzsupport
