// Windows limits no process's file sizes (a job's limits are of memory and
// time): a write that fails is a full disk or quota.
#include "host/file_size_limit.h"

namespace host {

std::optional<std::uint64_t> FileSizeLimit() { return std::nullopt; }

FileSizeLimitAsError::FileSizeLimitAsError() = default;
FileSizeLimitAsError::~FileSizeLimitAsError() = default;

}  // namespace host
