/*
 * Reads the soft file size limit and ignores SIGXFSZ during an object's lifetime, restoring the
 * earlier handling afterwards.
 */
#include "host/file_size_limit.h"

#include <signal.h>
#include <sys/resource.h>

namespace host {

std::optional<std::uint64_t> FileSizeLimit() {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<std::uint64_t>(limit.rlim_cur);
}

FileSizeLimitAsError::FileSizeLimitAsError() : before_(signal(SIGXFSZ, SIG_IGN)) {}

FileSizeLimitAsError::~FileSizeLimitAsError() {
  // After SIG_ERR nothing was replaced, so nothing is put back.
  if (before_ != SIG_ERR) signal(SIGXFSZ, before_);
}

}  // namespace host
