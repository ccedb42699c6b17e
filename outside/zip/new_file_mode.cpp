// umask can only be read by setting it, so it is set back at once.
#include "outside/zip/new_file_mode.h"

#include <sys/stat.h>

namespace zipio {

mode_t NewFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace zipio
