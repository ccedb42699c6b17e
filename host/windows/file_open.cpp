// Opening and telling descriptors by the handles under them: a descriptor
// of the C library wraps a handle opened without following reparse points,
// and not inheritable.
#include "host/file_open.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>

#include "host/windows/native_path.h"

namespace host {

namespace {

// _O_BINARY keeps the C library from turning CR LF into LF or stopping at a Ctrl-Z, so the bytes
// read match the length RegularFileSize gives.
UniqueFd DescriptorOf(HANDLE handle) { return UniqueFd(windows::DescriptorOf(handle, _O_RDONLY | _O_BINARY)); }

}  // namespace

// Without backup semantics the system refuses to open a directory here, unlike in OpenForReading.
UniqueFd OpenForReadingNoFollow(const std::string& hostPath) {
  HANDLE handle = CreateFileW(windows::LongPath(hostPath).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = windows::ErrnoOfLastError();
    return UniqueFd();
  }
  // The flag above opens a link itself instead of failing, so the refusal has to come here. Asking
  // the handle, not the path, ties the answer to the very object opened.
  const std::optional<DWORD> attributes = windows::AttributesOfHandle(handle);
  if (!attributes || (*attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // No descriptor owns the handle yet, so it is closed here; errno is set afterwards, where the
    // close can't disturb it.
    CloseHandle(handle);
    errno = ELOOP;
    return UniqueFd();
  }
  return DescriptorOf(handle);
}

UniqueFd OpenForReading(const std::string& hostPath) {
  // Backup semantics: a directory opens too, and is then told by its size.
  HANDLE handle = CreateFileW(windows::LongPath(hostPath).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = windows::ErrnoOfLastError();
    return UniqueFd();
  }
  return DescriptorOf(handle);
}

// An empty file gives 0, distinct from nullopt, which comes with errno set.
std::optional<std::uint64_t> RegularFileSize(int fd) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) return errno = EBADF, std::nullopt;
  // Pipes and consoles end here, before the questions meant for files on disk.
  if (GetFileType(handle) != FILE_TYPE_DISK) return errno = ENXIO, std::nullopt;
  std::optional<windows::HandleFacts> facts = windows::FactsOfHandle(handle);
  LARGE_INTEGER size{};
  if (!facts || !GetFileSizeEx(handle, &size)) return errno = windows::ErrnoOfLastError(), std::nullopt;
  if ((facts->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return errno = EISDIR, std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

bool IsRegularFile(int fd) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) return false;
  std::optional<windows::HandleFacts> facts = windows::FactsOfHandle(handle);
  // Both bits must be clear: attributes 0x20 (archive) masked with 0x410 give 0, so true; a
  // directory's 0x10 stays set, so false.
  return facts && (facts->attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

std::string PathOfOpenFile(int fd, const std::string& fallback) {
  return windows::PathOfDescriptor(fd).value_or(fallback);
}

// Both descriptors share one file pointer, so reading or seeking through either moves the other.
// Each is closed on its own.
UniqueFd DuplicateDescriptor(int fd) {
  HANDLE process = GetCurrentProcess();
  HANDLE copy = INVALID_HANDLE_VALUE;
  if (!DuplicateHandle(process, reinterpret_cast<HANDLE>(_get_osfhandle(fd)), process, &copy, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    errno = EBADF;
    return UniqueFd();
  }
  UniqueFd duplicate = DescriptorOf(copy);
  // The path is recorded per descriptor, so the copy gets its own record.
  if (std::optional<std::string> path = windows::PathOfDescriptor(fd); path && duplicate.valid()) {
    windows::RememberPath(duplicate.get(), *path);
  }
  return duplicate;
}

}  // namespace host
