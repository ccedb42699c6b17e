// The process's limit on the size of the files it writes (RLIMIT_FSIZE on
// a POSIX host; Windows has none).
#pragma once

#include <cstdint>
#include <optional>

namespace host {

// The limit; nullopt when there is none.
std::optional<std::uint64_t> FileSizeLimit();

// While it lives, a write past the limit fails (EFBIG) instead of ending
// the process (SIGXFSZ): a failure the caller can report and undo. The
// programs started meanwhile inherit it.
class FileSizeLimitAsError {
 public:
  FileSizeLimitAsError();
  ~FileSizeLimitAsError();
  FileSizeLimitAsError(const FileSizeLimitAsError&) = delete;
  FileSizeLimitAsError& operator=(const FileSizeLimitAsError&) = delete;

 private:
  void (*before_)(int) = nullptr;  // the handler it replaced
};

}  // namespace host
