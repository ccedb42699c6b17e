// The scratch file on POSIX: a memory file.
#include "host/scratch_file.h"

#include <sys/mman.h>

namespace host {

UniqueFd MakeScratchFile(const char* label) { return UniqueFd(memfd_create(label, MFD_CLOEXEC)); }

}  // namespace host
