// Filling closed standard descriptors with NUL, and making all three carry
// bytes as they are: the C library's text mode would write every "\n" as
// "\r\n", and the programs write their CR LF themselves.
#include "host/standard_descriptors.h"

#include <fcntl.h>
#include <io.h>
#include <stdlib.h>

namespace host {

void EnsureStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (_get_osfhandle(fd) < 0) {
      const int opened = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
      if (opened < 0 || (opened != fd && _dup2(opened, fd) != 0)) _exit(1);
      if (opened != fd) _close(opened);
    }
    _setmode(fd, _O_BINARY);
  }
}

}  // namespace host
