// Environment variables and the program's directory.
#include "host/environment.h"

#include <unistd.h>

#include <cstdlib>

#include "host/name_parts.h"

namespace host {

std::optional<std::string> GetEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  // Copied at once, since a later setenv or unsetenv may invalidate the pointer getenv gave.
  return std::string(value);
}

void SetEnvironment(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

void UnsetEnvironment(const char* name) { unsetenv(name); }

void PinLocalTimeZone() {
  // A TZ that is set but empty counts as set and is left alone.
  if (std::getenv("TZ") == nullptr) setenv("TZ", ":/etc/localtime", 0);
}

bool ToLocalTime(std::time_t moment, std::tm& local) { return localtime_r(&moment, &local) != nullptr; }

std::string ProgramDirectory() {
  std::string buffer(4096, '\0');
  while (true) {
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return ".";
    // readlink cuts a long path without an error and adds no terminator, so a result that fills
    // the buffer may be incomplete. Exactly 4096 bytes therefore means another try with 8192, and
    // a shorter result is trimmed to its length.
    if (static_cast<std::size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(length));
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  return std::string(SplitHostPath(buffer).directory);
}

}  // namespace host
