// The mode a newly created file gets here: 0666 less the umask.
#pragma once

#include <sys/types.h>

namespace zipio {

mode_t NewFileMode();

}  // namespace zipio
