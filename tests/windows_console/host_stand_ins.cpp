// The host calls the toolkit's Windows side makes that host/ does not build
// for Windows yet, for this build of the toolkit alone: the environment and
// the bundled programs' directory (the command runner), and the write loop
// (the plain-line backend's lines).
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <string>

#include "host/environment.h"
#include "host/fd_io.h"
#include "host/program_search.h"
#include "textui/platform/windows/console_text.h"

namespace host {

std::optional<std::string> GetEnvironment(const char* name) {
  const std::wstring wide = textui::WideText(name);
  const DWORD size = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  value.resize(GetEnvironmentVariableW(wide.c_str(), value.data(), size));
  return textui::Utf8Text(value);
}

std::string BundledProgramDirectory() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring directory(path, length);
  directory.erase(directory.find_last_of(L'\\'));
  return textui::Utf8Text(directory);
}

bool WriteAll(int fd, const void* data, std::size_t size, std::size_t* written) {
  std::size_t done = 0;
  while (done < size) {
    const auto piece = static_cast<unsigned>(std::min<std::size_t>(size - done, 1 << 20));
    const int count = _write(fd, static_cast<const char*>(data) + done, piece);
    if (count <= 0) break;
    done += static_cast<std::size_t>(count);
  }
  if (written != nullptr) *written = done;
  return done == size;
}

}  // namespace host
