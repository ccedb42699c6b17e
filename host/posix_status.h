// What the POSIX side's interfaces share: a file's status in the host's
// own terms.
#pragma once

#include <sys/stat.h>

#include "host/file_status.h"

namespace host {

FileStatus StatusFrom(const struct stat& status);

}  // namespace host
