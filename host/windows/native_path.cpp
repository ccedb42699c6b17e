// The host-kept current directory, long full paths, no-follow handles and
// identities on Windows.
#include "host/windows/native_path.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <vector>

namespace host::windows {

namespace {

constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
constexpr std::wstring_view kLongUncPrefix = L"\\\\?\\UNC\\";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The path the system gives without its long-form prefix.
std::string WithoutLongPrefix(std::wstring_view path) {
  // The UNC prefix begins with the plain one, so it has to be tested first: "\\?\UNC\srv\share"
  // becomes "\\srv\share", where the plain branch would leave "UNC\srv\share".
  if (path.starts_with(kLongUncPrefix)) {
    return "\\\\" + Utf8Text(path.substr(kLongUncPrefix.size())).value_or("");
  }
  if (path.starts_with(kLongPrefix)) path.remove_prefix(kLongPrefix.size());
  return Utf8Text(path).value_or("");
}

std::string SystemCurrentDirectory() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    // The call returns the length without the terminator when the text fits, and the size needed
    // with it when it does not, so only a length below the buffer's size means success. It loops
    // because the directory can change between two calls.
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) return "C:\\";
    if (length < buffer.size()) return WithoutLongPrefix(std::wstring_view(buffer.data(), length));
    buffer.resize(length + 1);
  }
}

struct CurrentDirectoryState {
  std::mutex lock;
  std::optional<std::string> path;  // unset: the system's, not yet read
  // Owned here: open for as long as path is current, and closed when SetCurrentPath puts another
  // in its place.
  HANDLE pinned = INVALID_HANDLE_VALUE;
};

CurrentDirectoryState& Current() {
  static CurrentDirectoryState state;
  return state;
}

// The root part of a full path: "C:\" or "\\server\share\"; empty when the
// path is not full.
std::size_t RootLength(std::string_view path) {
  if (path.size() >= 3 && path[1] == ':' && IsSeparator(path[2])) return 3;
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    // The server and the share end at the second separator after the leading pair: in
    // "\\srv\share\x" the separators stand at 5 and 11, so the root is 12 long. Without that
    // second one the whole path is the root.
    std::size_t separators = 0;
    for (std::size_t i = 2; i < path.size(); ++i) {
      if (IsSeparator(path[i]) && ++separators == 2) return i + 1;
    }
    return path.size();
  }
  return 0;
}

}  // namespace

std::string CurrentPath() {
  CurrentDirectoryState& state = Current();
  std::lock_guard guard(state.lock);
  // The system is asked only while nothing is set; from then on the path kept here is the answer,
  // even if the system's own directory changes.
  if (!state.path) state.path = SystemCurrentDirectory();
  return *state.path;
}

// Takes over directory, which must not be the handle already pinned, since that one is closed
// first. Nothing here checks that path leads to it.
int SetCurrentPath(const std::string& path, HANDLE directory) {
  CurrentDirectoryState& state = Current();
  std::lock_guard guard(state.lock);
  if (state.pinned != INVALID_HANDLE_VALUE) CloseHandle(state.pinned);
  state.pinned = directory;
  state.path = path;
  // Programs started from here inherit the system's current directory. It
  // takes fewer than MAX_PATH characters (Wine's own copy overruns on a
  // longer one): past that, they get the last one it took.
  const std::wstring wide = WideText(path);
  // The longest path passed on has 258 characters. The result is ignored because path is already
  // current for the host layer, whatever the system makes of it.
  if (wide.size() + 1 < MAX_PATH) SetCurrentDirectoryW(wide.c_str());
  return 0;
}

// Works on the text alone, without asking the file system: a start that is already full is chosen,
// then the remaining components are applied to it one by one. With "C:\w\GAMES" current, "..\b"
// cuts the start to "C:\w\" and gives "C:\w\b".
std::string FullPath(std::string_view hostPath) {
  // A path already in the long form (as the system gives it back) is full.
  std::string unprefixed;
  if (hostPath.starts_with("\\\\?\\UNC\\")) {
    // hostPath becomes a view of unprefixed, which is therefore declared outside this branch and
    // must live as long as the view.
    unprefixed = "\\\\" + std::string(hostPath.substr(8));
    hostPath = unprefixed;
  } else if (hostPath.starts_with("\\\\?\\")) {
    hostPath.remove_prefix(4);
  }
  std::string start;
  std::string_view rest = hostPath;
  if (std::size_t root = RootLength(hostPath); root > 0) {
    start.assign(hostPath.substr(0, root));
    rest.remove_prefix(root);
  } else if (hostPath.size() >= 2 && hostPath[1] == ':') {
    // "C:x": relative to the current directory when it is on that drive.
    std::string current = CurrentPath();
    // Setting bit 0x20 compares the drive letters without regard to case. Only one current
    // directory is kept, so on another drive "D:x" starts from the root, "D:\".
    start = (current.size() >= 2 && (current[0] | 0x20) == (hostPath[0] | 0x20)) ? current
                                                                                   : std::string(hostPath.substr(0, 2)) + "\\";
    rest.remove_prefix(2);
  } else {
    start = CurrentPath();
    // A rooted "\x" keeps only the root of the current directory, which may be a share as well as
    // a drive.
    if (!rest.empty() && IsSeparator(rest.front())) start.resize(RootLength(start));
  }
  // The steps below look for "\" alone in what has been built, so a "/" in the root must be turned
  // first.
  for (char& c : start) {
    if (c == '/') c = '\\';
  }
  const std::size_t rootLength = RootLength(start);
  std::string full = start;
  std::size_t at = 0;
  // at moves one past each separator, so it ends beyond the size and stops the loop; an empty rest
  // makes one pass with an empty component.
  while (at <= rest.size()) {
    std::size_t end = at;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    std::string_view component = rest.substr(at, end - at);
    at = end + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      // The search starts before the last character, since an earlier ".." leaves a separator
      // there: "C:\w\" finds the one at 2 and becomes "C:\". The result is never cut below the
      // root, so ".." at "C:\" stays there.
      std::size_t cut = full.find_last_of('\\', full.size() > rootLength ? full.size() - 2 : 0);
      full.resize(cut == std::string::npos || cut + 1 < rootLength ? rootLength : cut + 1);
      continue;
    }
    if (full.back() != '\\') full += '\\';
    full.append(component);
  }
  // The separator left by ".." goes, but a root keeps its own: "C:\w\" ends as "C:\w", while "C:\"
  // stays.
  if (full.size() > rootLength && full.back() == '\\') full.pop_back();
  return full;
}

// The prefix turns off the system's own handling of "/", "." and "..", so FullPath has to resolve
// them first. A share drops its two leading separators: "\\srv\share" becomes "\\?\UNC\srv\share".
std::wstring LongPath(std::string_view hostPath) {
  const std::string full = FullPath(hostPath);
  if (full.starts_with("\\\\")) return std::wstring(kLongUncPrefix) + WideText(std::string_view(full).substr(2));
  return std::wstring(kLongPrefix) + WideText(full);
}

namespace {

// A pinned directory is opened for listing, since sharing is checked only
// against handles with data access: one for attributes alone would let a
// rename through.
HANDLE Open(const std::wstring& longPath, OpenFor purpose, DWORD flags) {
  DWORD access = FILE_READ_ATTRIBUTES | SYNCHRONIZE;
  DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  if (purpose == OpenFor::kDelete) access |= DELETE;
  if (purpose == OpenFor::kPinnedDirectory) {
    access |= FILE_LIST_DIRECTORY | FILE_TRAVERSE;
    share &= ~FILE_SHARE_DELETE;
  }
  // Without FILE_FLAG_BACKUP_SEMANTICS CreateFileW opens no directory.
  return CreateFileW(longPath.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags,
                     nullptr);
}

}  // namespace

HANDLE OpenNoFollow(const std::wstring& longPath, OpenFor purpose) {
  // The flag concerns the last component alone; reparse points earlier in the path are still
  // followed, so a caller that minds them checks the way itself.
  return Open(longPath, purpose, FILE_FLAG_OPEN_REPARSE_POINT);
}

HANDLE OpenFollowing(const std::wstring& longPath, OpenFor purpose) { return Open(longPath, purpose, 0); }

std::optional<HandleFacts> FactsOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
  return HandleFacts{info.dwFileAttributes,
                     FileIdentity{info.dwVolumeSerialNumber,
                                  (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow}};
}

std::optional<DWORD> AttributesOfHandle(HANDLE handle) {
  FILE_BASIC_INFO info;
  if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &info, sizeof info)) return std::nullopt;
  return info.FileAttributes;
}

// Call it straight after the call that failed: another one in between, even CloseHandle, may
// replace the thread's last error.
int ErrnoOfLastError() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_READY:
      return ENODEV;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    default:
      return EIO;
  }
}

bool ListedAsReparsePoint(const std::string& fullPath) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW(LongPath(fullPath).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                   nullptr, 0);
  // Any failure of the search counts as a reparse point, not just a missing name, so a caller
  // refuses a path it cannot check.
  if (search == INVALID_HANDLE_VALUE) return true;
  FindClose(search);
  return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

namespace {

// The deletion with POSIX semantics of Windows 10 (FileDispositionInfoEx),
// which a build for Windows 7 does not declare: the name goes at once, even
// while other handles on the file stay open.
constexpr auto kDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
constexpr DWORD kDispositionDelete = 0x1;
constexpr DWORD kDispositionPosixSemantics = 0x2;
struct DispositionInfoEx {
  DWORD flags;
};

// A separator would lead out of the one directory, and a colon would name a stream of the file.
bool IsOneComponent(std::wstring_view name) {
  return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"\\/:") == std::wstring_view::npos;
}

int ErrnoOfStatus(NTSTATUS status) {
  if (status == static_cast<NTSTATUS>(0xC0000103L)) return ENOTDIR;  // STATUS_NOT_A_DIRECTORY
  // Going through the thread's last error lets both kinds of failure share one table: a sharing
  // violation comes out as EACCES either way.
  SetLastError(RtlNtStatusToDosError(status));
  return ErrnoOfLastError();
}

}  // namespace

// Failure is nullptr here, not INVALID_HANDLE_VALUE. When the arguments are refused before the
// system is asked, status is left as it was, so the caller should set it beforehand.
HANDLE OpenBelow(HANDLE directory, std::wstring_view name, const OpenBelowHow& how, NTSTATUS* status) {
  if (!IsOneComponent(name) || directory == INVALID_HANDLE_VALUE) {
    errno = IsOneComponent(name) ? EBADF : EINVAL;
    return nullptr;
  }
  UNICODE_STRING text;
  text.Buffer = const_cast<wchar_t*>(name.data());
  // The length counts bytes, not characters, and no terminator is needed: "GAMES" gives 10.
  text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  text.MaximumLength = text.Length;
  OBJECT_ATTRIBUTES object{};
  object.Length = sizeof object;
  // The name is looked up from the open directory itself, so a change to the path that led there
  // cannot send it elsewhere.
  object.RootDirectory = directory;
  object.ObjectName = &text;
  IO_STATUS_BLOCK io{};
  HANDLE handle = nullptr;
  // Synchronous I/O requires SYNCHRONIZE access, which is why it is added to whatever the caller
  // asks for.
  const NTSTATUS result =
      NtCreateFile(&handle, how.access | SYNCHRONIZE, &object, &io, nullptr, how.attributes, how.share,
                   how.disposition, how.options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  if (status != nullptr) *status = result;
  // Errors and warnings have the top bit set and so are negative; the other codes count as
  // success.
  if (result < 0) {
    errno = ErrnoOfStatus(result);
    return nullptr;
  }
  return handle;
}

HANDLE OpenBelow(int directoryFd, const std::string& name, const OpenBelowHow& how, NTSTATUS* status) {
  return OpenBelow(HandleOf(directoryFd), WideText(name), how, status);
}

HANDLE NoReparsePoint(HANDLE handle) {
  const std::optional<HandleFacts> facts = FactsOfHandle(handle);
  // A handle whose facts cannot be read is refused like a link, with ELOOP too.
  if (facts && (facts->attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return handle;
  CloseHandle(handle);
  errno = ELOOP;
  return nullptr;
}

// The handle needs DELETE access. Any failure of the first way leads to the second, and the errno
// returned is that of the second.
int MarkForDeletion(HANDLE handle) {
  DispositionInfoEx posix{kDispositionDelete | kDispositionPosixSemantics};
  if (SetFileInformationByHandle(handle, kDispositionInfoEx, &posix, sizeof posix)) return 0;
  // Before Windows 10 and where the file system has no POSIX deletion: the
  // name goes when the last handle on it is closed.
  FILE_DISPOSITION_INFO classic{TRUE};
  if (SetFileInformationByHandle(handle, FileDispositionInfo, &classic, sizeof classic)) return 0;
  return ErrnoOfLastError();
}

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// The handle is given up in either case: on success it closes with the descriptor, so the caller
// must not close it as well.
int DescriptorOf(HANDLE handle, int flags) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
  if (fd < 0) CloseHandle(handle);
  return fd;
}

namespace {

// Every descriptor noted is closed through CloseDescriptor, which forgets
// it: the handle tells a descriptor number taken again by another file.
struct NotedPath {
  HANDLE handle;
  std::string path;
  std::optional<FileIdentity> identity;
};

struct NotedPaths {
  std::mutex lock;
  std::map<int, NotedPath> byDescriptor;
};

NotedPaths& Noted() {
  static NotedPaths* paths = new NotedPaths;  // never destroyed: descriptors close until the very end
  return *paths;
}

}  // namespace

void RememberPath(int fd, const std::string& full) {
  NotedPaths& noted = Noted();
  std::lock_guard guard(noted.lock);
  // Replaces the whole note of an earlier file under this number, its identity included.
  noted.byDescriptor[fd] = NotedPath{HandleOf(fd), full, std::nullopt};
}

std::optional<FileIdentity> NotedIdentity(int fd) {
  NotedPaths& noted = Noted();
  std::lock_guard guard(noted.lock);
  const auto found = noted.byDescriptor.find(fd);
  // If descriptor 5 was noted with one handle and now stands on another, the note belongs to a
  // former file and is passed over.
  if (found == noted.byDescriptor.end() || found->second.handle != HandleOf(fd)) return std::nullopt;
  return found->second.identity;
}

void NoteIdentity(int fd, const FileIdentity& identity) {
  NotedPaths& noted = Noted();
  std::lock_guard guard(noted.lock);
  const auto found = noted.byDescriptor.find(fd);
  // A descriptor that was never noted is left out, so no note exists without a path.
  if (found != noted.byDescriptor.end() && found->second.handle == HandleOf(fd)) found->second.identity = identity;
}

void ForgetPath(int fd) {
  NotedPaths& noted = Noted();
  std::lock_guard guard(noted.lock);
  noted.byDescriptor.erase(fd);
}

std::optional<std::string> PathOfDescriptor(int fd) {
  HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  {
    // The lock covers the lookup only and is released before the system is asked.
    NotedPaths& noted = Noted();
    std::lock_guard guard(noted.lock);
    const auto found = noted.byDescriptor.find(fd);
    if (found != noted.byDescriptor.end() && found->second.handle == handle) return found->second.path;
  }
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
    if (length == 0) return std::nullopt;
    if (length < buffer.size()) return FullPath(WithoutLongPrefix(std::wstring_view(buffer.data(), length)));
    buffer.resize(length + 1);
  }
}

std::optional<std::string> PathBelow(int directoryFd, std::string_view name) {
  std::optional<std::string> directory = PathOfDescriptor(directoryFd);
  if (!directory) return std::nullopt;
  // A doubled separator, as after the root "C:\", is dropped by FullPath. A name of ".." gives the
  // parent directory.
  return FullPath(*directory + "\\" + std::string(name));
}

namespace {

constexpr std::int64_t kSecondsFrom1601 = 11'644'473'600;
constexpr std::uint64_t kTicksPerSecond = 10'000'000;

}  // namespace

FILETIME FileTimeOf(std::int64_t seconds, std::uint32_t nanos) {
  // Before 1601 the system keeps no time: its first tick stands for it.
  const std::uint64_t ticks = seconds < -kSecondsFrom1601
                                  ? 1
                                  : static_cast<std::uint64_t>(seconds + kSecondsFrom1601) * kTicksPerSecond + nanos / 100;
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

std::pair<std::int64_t, std::uint32_t> MomentOf(const FILETIME& time) {
  const std::uint64_t ticks = (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  // The subtraction is signed, so moments before 1970 have negative seconds, with nanoseconds
  // still counted upwards: half a second before 1970 is -1 and 500,000,000.
  return {static_cast<std::int64_t>(ticks / kTicksPerSecond) - kSecondsFrom1601,
          static_cast<std::uint32_t>(ticks % kTicksPerSecond) * 100};
}

}  // namespace host::windows
