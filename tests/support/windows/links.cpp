#include "tests/support/windows/links.h"

#include <windows.h>

#include "tests/support/run_program.h"
#include "host/wide_text.h"

namespace testsupport {

namespace {

bool IsLink(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(host::WideText(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool Exists(const std::string& path) { return GetFileAttributesW(host::WideText(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

// Wine's own name of a Windows path on the Unix file system; empty when
// this is no Wine.
std::string UnixName(const std::string& path) {
  using UnixFileName = char* (*)(const wchar_t*);
  auto unixFileName = reinterpret_cast<UnixFileName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
  if (unixFileName == nullptr) return {};
  char* name = unixFileName(host::WideText(path).c_str());
  if (name == nullptr) return {};
  std::string unixName = name;
  HeapFree(GetProcessHeap(), 0, name);
  return unixName;
}

}  // namespace

SymbolicLink::SymbolicLink(const std::string& target, const std::string& linkPath, bool toDirectory)
    : linkPath_(linkPath) {
  const DWORD flags = (toDirectory ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  if (CreateSymbolicLinkW(host::WideText(linkPath).c_str(), host::WideText(target).c_str(), flags) && Exists(linkPath)) {
    made_ = true;
    return;
  }
  unixLink_ = UnixName(linkPath);
  const std::string unixTarget = UnixName(target);
  if (unixLink_.empty() || unixTarget.empty()) return;
  RunProgram({"Z:\\bin\\ln", "-s", unixTarget, unixLink_});
  // Wine shows a link to a directory as a reparse point, one to a file as
  // the file.
  made_ = toDirectory ? IsLink(linkPath) : Exists(linkPath);
}

SymbolicLink::~SymbolicLink() {
  if (!made_) return;
  if (!unixLink_.empty()) {
    RunProgram({"Z:\\bin\\rm", "-f", unixLink_});
  } else if (!RemoveDirectoryW(host::WideText(linkPath_).c_str())) {
    DeleteFileW(host::WideText(linkPath_).c_str());
  }
}

}  // namespace testsupport
