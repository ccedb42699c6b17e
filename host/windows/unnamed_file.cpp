// A new file under its passing name on Windows, which makes no file
// without a name: created new (never over another), open to deletion so
// that an interrupt's cleanup removes it while it is written, and renamed
// by its handle to its final name, without replacing one (Publish), or in
// place of the one there (Replace).
#include "host/unnamed_file.h"

#include <fcntl.h>

#include <cerrno>
#include <vector>

#include "host/process_id.h"
#include "host/windows/handle_below.h"
#include "host/windows/native_path.h"

namespace host {

namespace {

// The path of the NT form the rename takes: "\??\C:\...".
std::wstring NtPath(const std::string& full) {
  std::wstring path = windows::LongPath(full);
  path[1] = L'?';  // "\\?\" becomes "\??\"
  return path;
}

// The file system marks a renamed file for the archiver (the archive bit):
// the attributes it had, set for it, are put back.
void KeepAttributes(HANDLE handle, DWORD attributes) {
  FILE_BASIC_INFO info{};
  if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &info, sizeof info) || info.FileAttributes == attributes) {
    return;
  }
  info.FileAttributes = attributes;
  SetFileInformationByHandle(handle, FileBasicInfo, &info, sizeof info);
}

bool RenameHandle(HANDLE handle, const std::string& full, bool replace) {
  FILE_BASIC_INFO before{};
  const bool known = GetFileInformationByHandleEx(handle, FileBasicInfo, &before, sizeof before);
  const std::wstring target = NtPath(full);
  std::vector<std::uint8_t> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(WCHAR));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = replace ? TRUE : FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(WCHAR));
  std::copy(target.begin(), target.end(), info->FileName);
  if (SetFileInformationByHandle(handle, FileRenameInfo, info, static_cast<DWORD>(buffer.size()))) {
    if (known) KeepAttributes(handle, before.FileAttributes);
    return true;
  }
  errno = windows::ErrnoOfLastError();
  return false;
}

HANDLE CreateNew(const std::string& full, DWORD flags) {
  return CreateFileW(windows::LongPath(full).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                     FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW, flags, nullptr);
}

}  // namespace

UnnamedFile::UnnamedFile(int directoryFd, std::string finalName, std::string passingName, mode_t)
    : directoryFd_(directoryFd), finalName_(std::move(finalName)), passingName_(std::move(passingName)) {
  const std::optional<std::string> full = windows::PathBelow(directoryFd, passingName_);
  if (!full) {
    errno = EBADF;
    return;
  }
  HANDLE handle = CreateNew(*full, FILE_ATTRIBUTE_NORMAL);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = windows::ErrnoOfLastError();
    return;
  }
  fd_ = windows::DescriptorOfHandle(handle, _O_RDWR);
  named_ = fd_.valid();
}

UnnamedFile::UnnamedFile(int directoryFd, const std::string& finalName, mode_t mode)
    : UnnamedFile(directoryFd, finalName, "." + finalName + "." + std::to_string(CurrentProcessId()), mode) {}

UnnamedFile::~UnnamedFile() { DropPassingName(); }

void UnnamedFile::DropPassingName() {
  if (!named_ || !fd_.valid()) return;
  const int error = errno;
  FILE_DISPOSITION_INFO disposition{TRUE};  // gone once the handle closes
  SetFileInformationByHandle(windows::HandleOf(fd_.get()), FileDispositionInfo, &disposition, sizeof disposition);
  named_ = false;
  errno = error;
}

bool UnnamedFile::LinkAs(const std::string& name) {
  const std::optional<std::string> full = windows::PathBelow(directoryFd_, name);
  if (!full) return errno = EBADF, false;
  return RenameHandle(windows::HandleOf(fd_.get()), *full, false);
}

bool UnnamedFile::Publish() {
  if (!LinkAs(finalName_)) {
    DropPassingName();
    return false;
  }
  named_ = false;
  return true;
}

bool UnnamedFile::Replace() {
  if (LinkAs(finalName_)) {
    named_ = false;
    return true;
  }
  const std::optional<std::string> full = windows::PathBelow(directoryFd_, finalName_);
  if (errno != EEXIST || !full || !RenameHandle(windows::HandleOf(fd_.get()), *full, true)) {
    DropPassingName();
    return false;
  }
  named_ = false;
  return true;
}

UniqueFd ScratchFile(int directoryFd, const std::string& nameWhereNeeded) {
  const std::optional<std::string> full = windows::PathBelow(directoryFd, nameWhereNeeded);
  if (!full) return errno = EBADF, UniqueFd();
  HANDLE handle = CreateNew(*full, FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE);
  if (handle == INVALID_HANDLE_VALUE) return errno = windows::ErrnoOfLastError(), UniqueFd();
  return windows::DescriptorOfHandle(handle, _O_RDWR);
}

}  // namespace host
