// Opens relative to a directory handle, handle status, deletion by handle.
#include "host/windows/handle_below.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>

#include "host/windows/native_path.h"

namespace host::windows {

namespace {

// The seconds from 1601 to 1970, in the file system's 100 ns steps.
constexpr LONGLONG kUnixEpoch = 116444736000000000LL;
constexpr LONGLONG kStepsPerSecond = 10000000LL;

// The deletion with POSIX semantics of Windows 10 (FileDispositionInfoEx),
// which a build for Windows 7 does not declare: the name goes at once, even
// while other handles on the file stay open.
constexpr auto kDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
constexpr DWORD kDispositionDelete = 0x1;
constexpr DWORD kDispositionPosixSemantics = 0x2;
// It is passed by address and size to SetFileInformationByHandle, so it must stay a single DWORD
// of flags, the layout the system expects for this class.
struct DispositionInfoEx {
  DWORD flags;
};

// A separator would lead the open further down, a colon would name a stream of the file, and an
// empty name would open the directory itself again.
bool IsOneComponent(std::wstring_view name) {
  return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"\\/:") == std::wstring_view::npos;
}

// ErrnoOfLastError reads the thread's last error, so the status is put there first, and the
// caller's last error is overwritten.
int ErrnoOfStatus(NTSTATUS status) {
  if (status == static_cast<NTSTATUS>(0xC0000103L)) return ENOTDIR;  // STATUS_NOT_A_DIRECTORY
  SetLastError(RtlNtStatusToDosError(status));
  return ErrnoOfLastError();
}

FileKind KindOf(HANDLE handle, DWORD attributes) {
  if (GetFileType(handle) != FILE_TYPE_DISK) return FileKind::kOther;
  // Tested before the directory bit because a junction carries both attributes and must count as a
  // link.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return FileKind::kLink;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileKind::kDirectory;
  return FileKind::kRegular;
}

}  // namespace

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

UniqueFd DescriptorOfHandle(HANDLE handle, int flags) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    errno = EMFILE;
  }
  return UniqueFd(fd);
}

HANDLE OpenBelow(HANDLE directory, std::wstring_view name, const OpenBelowHow& how, NTSTATUS* status) {
  // This return comes before the system is asked, so *status is left untouched; a caller that
  // reads it must set it beforehand.
  if (!IsOneComponent(name) || directory == INVALID_HANDLE_VALUE) {
    errno = IsOneComponent(name) ? EBADF : EINVAL;
    return nullptr;
  }
  UNICODE_STRING text;
  text.Buffer = const_cast<wchar_t*>(name.data());
  // Counted in bytes with no terminator: a name of 5 characters gives 10.
  text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  text.MaximumLength = text.Length;
  OBJECT_ATTRIBUTES object{};
  object.Length = sizeof object;
  object.RootDirectory = directory;
  object.ObjectName = &text;
  IO_STATUS_BLOCK io{};
  HANDLE handle = nullptr;
  // Synchronous I/O requires SYNCHRONIZE access, so it is added to whatever the caller asks for.
  // With FILE_OPEN_REPARSE_POINT a link is opened as itself and the call succeeds; NoReparsePoint
  // is what turns such a handle down.
  const NTSTATUS result =
      NtCreateFile(&handle, how.access | SYNCHRONIZE, &object, &io, nullptr, how.attributes, how.share,
                   how.disposition, how.options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  // Handed out untranslated so that a caller can tell one failure from another, as FileSystemNow
  // does to try its next name only on a collision.
  if (status != nullptr) *status = result;
  if (result < 0) {
    errno = ErrnoOfStatus(result);
    return nullptr;
  }
  return handle;
}

HANDLE OpenBelow(int directoryFd, const std::string& name, const OpenBelowHow& how, NTSTATUS* status) {
  return OpenBelow(HandleOf(directoryFd), Wide(name), how, status);
}

HANDLE NoReparsePoint(HANDLE handle) {
  const std::optional<HandleFacts> facts = FactsOfHandle(handle);
  // A handle whose facts can't be read is refused like a link.
  if (facts && (facts->attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return handle;
  CloseHandle(handle);
  errno = ELOOP;
  return nullptr;
}

timespec TimeOfFileTime(LONGLONG fileTime) {
  const LONGLONG sinceEpoch = fileTime - kUnixEpoch;
  LONGLONG seconds = sinceEpoch / kStepsPerSecond;
  LONGLONG steps = sinceEpoch % kStepsPerSecond;
  // Division rounds toward zero, but tv_nsec may not be negative. One step before 1970 gives 0
  // seconds and -1 steps, which becomes -1 seconds and 9999999 steps, or 999999900 ns.
  if (steps < 0) {
    steps += kStepsPerSecond;
    --seconds;
  }
  timespec time{};
  time.tv_sec = static_cast<time_t>(seconds);
  time.tv_nsec = static_cast<long>(steps * 100);
  return time;
}

std::optional<FileStatus> StatusOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  FILE_BASIC_INFO basic{};
  // Two queries, because the first has no change time.
  if (!GetFileInformationByHandle(handle, &info) ||
      !GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
    errno = ErrnoOfLastError();
    return std::nullopt;
  }
  FileStatus status;
  status.identity = {info.dwVolumeSerialNumber,
                     (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  status.kind = KindOf(handle, info.dwFileAttributes);
  status.mode = info.dwFileAttributes;
  // On a directory the attribute doesn't stop entries being made or removed, so it counts for
  // regular files alone.
  status.readOnly = status.kind == FileKind::kRegular && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  status.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  status.links = info.nNumberOfLinks;
  status.modified = TimeOfFileTime(basic.LastWriteTime.QuadPart);
  status.changed = TimeOfFileTime(basic.ChangeTime.QuadPart);
  return status;
}

// The handle must have been opened with DELETE access. The error returned is that of the second
// attempt.
int MarkForDeletion(HANDLE handle) {
  DispositionInfoEx posix{kDispositionDelete | kDispositionPosixSemantics};
  if (SetFileInformationByHandle(handle, kDispositionInfoEx, &posix, sizeof posix)) return 0;
  // Before Windows 10 and where the file system has no POSIX deletion: the
  // name goes when the last handle on it is closed.
  FILE_DISPOSITION_INFO classic{TRUE};
  if (SetFileInformationByHandle(handle, FileDispositionInfo, &classic, sizeof classic)) return 0;
  return ErrnoOfLastError();
}

}  // namespace host::windows
