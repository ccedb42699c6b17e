/*
 * Reads a byte count from an environment variable, giving nothing when it is unset, empty, not
 * wholly a decimal number or out of range.
 */
#include "host/staged_free_bytes.h"

#include <cerrno>
#include <cstdlib>

#include "host/environment.h"

namespace host {

std::optional<long long> StagedFreeBytes() {
  std::optional<std::string> staged = GetEnvironment("TROVEX_FREE_BYTES");
  if (!staged || staged->empty()) return std::nullopt;
  char* end = nullptr;
  // strtoll reports overflow through errno and never clears it.
  errno = 0;
  long long value = std::strtoll(staged->c_str(), &end, 10);
  if (*end != '\0' || errno != 0) return std::nullopt;
  return value;
}

}  // namespace host
