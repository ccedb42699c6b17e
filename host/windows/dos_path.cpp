// The DOS view on Windows is the system's own: paths are native, every
// drive letter is the system's, and names are looked up as the file system
// compares them. The current directory is kept by the host layer (see
// native_path.h), so a walk may go below the 260 characters the system's
// takes.
#include "host/dos_path.h"

#include <cerrno>

#include "host/no_follow_path.h"
#include "host/staged_free_bytes.h"
#include "host/windows/native_path.h"

namespace host {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// False when path begins with the letter of a drive the system does not have.
bool DriveExists(std::string_view path) {
  if (path.size() < 2 || path[1] != ':' || !IsAsciiLetter(path[0])) return true;
  return (GetLogicalDrives() & (1u << (UpperAscii(path[0]) - 'A'))) != 0;
}

std::string WithBackslashes(std::string_view path) {
  std::string native(path);
  for (char& c : native) {
    if (c == '/') c = '\\';
  }
  return native;
}

DirectoryIdentity DirectoryIdentityOf(const FileIdentity& identity) {
  return DirectoryIdentity{identity.device, identity.inode};
}

std::optional<FileIdentity> IdentityAt(const std::string& hostPath) {
  HANDLE handle = windows::OpenFollowing(windows::LongPath(hostPath), windows::OpenFor::kAttributes);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = windows::ErrnoOfLastError();
    return std::nullopt;
  }
  std::optional<windows::HandleFacts> facts = windows::FactsOfHandle(handle);
  CloseHandle(handle);
  if (!facts) return std::nullopt;
  return facts->identity;
}

// A directory held open, so that no one renames or removes it.
struct HeldDirectory {
  HANDLE handle;
  DirectoryIdentity identity;
};

// Opens the directory at a full path; nullopt with errno set when it is
// no directory, or (with followReparse unset) a reparse point.
std::optional<HeldDirectory> HoldDirectory(const std::string& fullPath, bool followReparse) {
  const std::wstring longPath = windows::LongPath(fullPath);
  HANDLE handle = followReparse ? windows::OpenFollowing(longPath, windows::OpenFor::kPinnedDirectory)
                                : windows::OpenNoFollow(longPath, windows::OpenFor::kPinnedDirectory);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = windows::ErrnoOfLastError();
    return std::nullopt;
  }
  std::optional<windows::HandleFacts> facts = windows::FactsOfHandle(handle);
  if (!facts || !facts->IsDirectory()) {
    const bool reparse = facts && (facts->attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    CloseHandle(handle);
    errno = reparse ? ELOOP : ENOTDIR;
    return std::nullopt;
  }
  return HeldDirectory{handle, DirectoryIdentityOf(facts->identity)};
}

DirectoryIdentity MakeCurrent(const std::string& fullPath, const HeldDirectory& held) {
  windows::SetCurrentPath(fullPath, held.handle);
  return held.identity;
}

}  // namespace

char CurrentDrive() {
  const std::string current = windows::CurrentPath();
  return current.size() >= 2 && current[1] == ':' ? UpperAscii(current[0]) : kDrive;
}

std::string ToDosPath(std::string_view hostAbsolutePath) { return WithBackslashes(hostAbsolutePath); }

std::optional<std::string> ToHostPath(std::string_view dosPath) {
  if (!DriveExists(dosPath)) return std::nullopt;
  return WithBackslashes(dosPath);
}

std::string CurrentHostDirectory() { return windows::CurrentPath(); }

std::string CurrentDirectory() { return windows::CurrentPath(); }

std::optional<std::string> KnownCurrentDirectory() {
  std::string current = windows::CurrentPath();
  // The directory held may have been removed since (not while it is held,
  // but a system current directory read at the start can be gone).
  if (!IdentityAt(current)) return std::nullopt;
  return current;
}

int ChangeDirectory(std::string_view dosPath) {
  if (!DriveExists(dosPath)) return ENODEV;
  const std::string path = windows::FullPath(dosPath);
  std::optional<HeldDirectory> held = HoldDirectory(path, true);
  if (!held) return errno;
  MakeCurrent(path, *held);
  return 0;
}

std::optional<DirectoryIdentity> CurrentDirectoryIdentity() {
  std::optional<FileIdentity> identity = IdentityAt(windows::CurrentPath());
  if (!identity) return std::nullopt;
  return DirectoryIdentityOf(*identity);
}

std::optional<std::vector<DirectoryIdentity>> CurrentDirectoryAndAbove() {
  std::string path = windows::CurrentPath();
  std::vector<DirectoryIdentity> found;
  for (;;) {
    std::optional<FileIdentity> identity = IdentityAt(path);
    if (!identity) return std::nullopt;
    found.push_back(DirectoryIdentityOf(*identity));
    std::string parent = windows::FullPath(path + "\\..");
    if (parent == path) return found;
    path = std::move(parent);
  }
}

std::optional<DirectoryIdentity> EnterSubdirectory(const std::string& hostName) {
  // Never through a reparse point: a link or junction in the tree is not
  // the directory the caller found, and may lead anywhere. The listing is
  // asked once the directory is held too, so a link put in the name's
  // place before is seen.
  const std::string path = windows::FullPath(hostName);
  if (windows::ListedAsReparsePoint(path)) {
    errno = ELOOP;
    return std::nullopt;
  }
  std::optional<HeldDirectory> held = HoldDirectory(path, false);
  if (!held) return std::nullopt;
  if (windows::ListedAsReparsePoint(path)) {
    CloseHandle(held->handle);
    errno = ELOOP;
    return std::nullopt;
  }
  return MakeCurrent(path, *held);
}

long long FreeBytes(char drive) {
  if (!IsAsciiLetter(drive)) return -1;
  if (std::optional<long long> staged = StagedFreeBytes()) return *staged;
  // The current directory's volume when it is on that drive (it may be a
  // volume mounted in a folder), else the drive's root.
  std::string where = UpperAscii(drive) == CurrentDrive() ? windows::CurrentPath() + "\\" : std::string(1, drive) + ":\\";
  ULARGE_INTEGER available;
  if (!GetDiskFreeSpaceExW(WideText(where).c_str(), &available, nullptr, nullptr)) return -1;
  return static_cast<long long>(available.QuadPart);
}

int EraseFile(std::string_view dosPath) { return FileEraser().Erase(dosPath); }

}  // namespace host
