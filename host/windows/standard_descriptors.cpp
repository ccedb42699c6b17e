// Filling closed standard descriptors with NUL, swapping them, and making
// all three carry bytes as they are: the C library's text mode would write every "\n" as
// "\r\n", and the programs write their CR LF themselves.
#include "host/standard_descriptors.h"

#include <fcntl.h>
#include <io.h>
#include <stdlib.h>

#include "host/file_open.h"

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

UniqueFd SwapInStandardDescriptor(int file, int fd) {
  UniqueFd saved = _get_osfhandle(fd) < 0 ? UniqueFd() : DuplicateDescriptor(fd);
  _dup2(file, fd);
  return saved;
}

void PutBackStandardDescriptor(const UniqueFd& saved, int fd) {
  if (saved.get() >= 0) {
    _dup2(saved.get(), fd);
  } else {
    _close(fd);
  }
}

}  // namespace host
