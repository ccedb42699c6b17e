// Environment variables in UTF-8, and the program's directory, on Windows.
#include "host/environment.h"

#include <stdlib.h>

#include <vector>

#include "host/windows/native_path.h"

namespace host {

std::optional<std::string> GetEnvironment(const char* name) {
  const std::wstring wideName = WideText(name);
  const DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::vector<wchar_t> value(size);
  const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
  if (length >= size) return std::nullopt;
  return Utf8Text(std::wstring_view(value.data(), length));
}

// The process's own block, which CreateProcessW hands on and
// GetEnvironment reads.
void SetEnvironment(const char* name, const std::string& value) {
  SetEnvironmentVariableW(WideText(name).c_str(), WideText(value).c_str());
}

void UnsetEnvironment(const char* name) { SetEnvironmentVariableW(WideText(name).c_str(), nullptr); }

// The C library reads the zone from the system's settings once: nothing
// to pin.
void PinLocalTimeZone() {}

bool ToLocalTime(std::time_t moment, std::tm& local) { return localtime_s(&local, &moment) == 0; }

std::string ProgramDirectory() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return ".";
    if (length < buffer.size()) {
      std::string path = Utf8Text(std::wstring_view(buffer.data(), length)).value_or("");
      const std::size_t cut = path.find_last_of("\\/");
      return cut == std::string::npos ? "." : path.substr(0, cut);
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace host
