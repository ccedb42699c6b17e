/*
 * Passes bytes through a 64 KiB stack buffer until a read gives 0; a failure that left errno at 0
 * becomes EIO.
 */
#include "host/copy_bytes.h"

#include <cerrno>
#include <string_view>

#include "host/fd_io.h"

namespace host {

int CopyBytes(int in, int out) {
  char buffer[1 << 16];
  for (;;) {
    const std::ptrdiff_t got = ReadSome(in, buffer, sizeof buffer);
    if (got == 0) return 0;
    if (got < 0) return errno != 0 ? errno : EIO;
    if (!WriteAll(out, std::string_view(buffer, static_cast<std::size_t>(got)))) return errno != 0 ? errno : EIO;
  }
}

}  // namespace host
