// The DOS view of paths: drive C: is the host's "/", both separators are
// accepted, and existing components are found without regard to case.
#include "host/dos_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "host/name_parts.h"
#include "host/name_lookup.h"
#include "host/no_follow_path.h"
#include "host/staged_free_bytes.h"
#include "host/unique_fd.h"

namespace host {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Splits a leading "X:" off path. False when it names a drive other than C.
bool StripDrive(std::string_view& path) {
  if (path.size() >= 2 && path[1] == ':' && IsAsciiLetter(path[0])) {
    if (path[0] != kDrive && path[0] != kDrive - 'A' + 'a') return false;
    path.remove_prefix(2);
  }
  return true;
}

}  // namespace

char CurrentDrive() { return kDrive; }

std::string ToDosPath(std::string_view hostAbsolutePath) {
  std::string dos = "C:";
  std::size_t start = 0;
  while (start < hostAbsolutePath.size()) {
    std::size_t end = hostAbsolutePath.find('/', start);
    if (end == std::string_view::npos) end = hostAbsolutePath.size();
    if (end > start) {
      dos += '\\';
      dos.append(hostAbsolutePath.substr(start, end - start));
    }
    start = end + 1;
  }
  if (dos.size() == 2) dos += '\\';
  return dos;
}

namespace {

// The host path of a DOS path without its drive: components joined with "/",
// each looked up case-insensitively while lookUp holds and the components
// before it exist; a missing one and everything after it are kept as typed.
std::string JoinHostPath(std::string_view dosPath, bool lookUp) {
  bool absolute = !dosPath.empty() && IsDosSeparator(dosPath.front());
  std::string host = absolute ? "/" : "";
  std::size_t start = 0;
  while (start < dosPath.size()) {
    std::size_t end = start;
    while (end < dosPath.size() && !IsDosSeparator(dosPath[end])) ++end;
    std::string_view component = dosPath.substr(start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    std::string name(component);
    if (lookUp && !IsDotEntry(component)) {
      std::optional<std::string> found = FindEntryName(host.empty() ? "." : host, component);
      if (found) {
        name = *found;
      } else {
        lookUp = false;
      }
    }
    if (!host.empty() && host.back() != '/') host += '/';
    host += name;
  }
  if (host.empty()) return ".";
  return host;
}

}  // namespace

std::optional<std::string> ToHostPath(std::string_view dosPath) {
  if (!StripDrive(dosPath)) return std::nullopt;
  // When the path exists as typed, every component matched exactly, which is
  // what the lookup would pick too: one status call instead of a directory
  // scan per component.
  std::string literal = JoinHostPath(dosPath, false);
  struct stat info;
  if (lstat(literal.c_str(), &info) == 0) return literal;
  return JoinHostPath(dosPath, true);
}

namespace {

std::optional<std::string> KnownCurrentHostDirectory() {
  std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
  if (!cwd) return std::nullopt;
  return std::string(cwd.get());
}

}  // namespace

std::string CurrentHostDirectory() { return KnownCurrentHostDirectory().value_or("/"); }

std::string CurrentDirectory() { return ToDosPath(CurrentHostDirectory()); }

std::optional<std::string> KnownCurrentDirectory() {
  std::optional<std::string> host = KnownCurrentHostDirectory();
  if (!host) return std::nullopt;
  return ToDosPath(*host);
}

int ChangeDirectory(std::string_view dosPath) {
  std::optional<std::string> host = ToHostPath(dosPath);
  if (!host) return ENODEV;
  return chdir(host->c_str()) == 0 ? 0 : errno;
}

namespace {

DirectoryIdentity IdentityOf(const struct stat& info) {
  return DirectoryIdentity{static_cast<unsigned long long>(info.st_dev),
                           static_cast<unsigned long long>(info.st_ino)};
}

}  // namespace

std::optional<DirectoryIdentity> CurrentDirectoryIdentity() {
  struct stat info;
  if (stat(".", &info) != 0) return std::nullopt;
  return IdentityOf(info);
}

std::optional<std::vector<DirectoryIdentity>> CurrentDirectoryAndAbove() {
  std::vector<DirectoryIdentity> found;
  struct stat info;
  if (stat("/", &info) != 0) return std::nullopt;
  found.push_back(IdentityOf(info));
  UniqueFd current(open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  // The climb ends at a directory seen before: the root, whose ".." is
  // itself (also the root of a chroot, which need not be "/").
  while (current.valid() && fstat(current.get(), &info) == 0) {
    const DirectoryIdentity identity = IdentityOf(info);
    if (std::find(found.begin() + 1, found.end(), identity) != found.end()) return found;
    found.push_back(identity);
    current.reset(openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
  }
  return std::nullopt;
}

std::optional<DirectoryIdentity> EnterSubdirectory(const std::string& hostName) {
  // O_NOFOLLOW: a name that is (or has just become) a link is refused, so the
  // directory entered is the one the caller found.
  int fd = open(hostName.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info;
  std::optional<DirectoryIdentity> entered;
  if (fstat(fd, &info) == 0 && fchdir(fd) == 0) entered = IdentityOf(info);
  int error = errno;
  close(fd);
  errno = error;
  return entered;
}

long long FreeBytes(char drive) {
  if (drive != kDrive && drive != kDrive - 'A' + 'a') return -1;
  if (std::optional<long long> staged = StagedFreeBytes()) return *staged;
  // The free space that matters is that of the file system the current
  // directory lies on, where archives are written.
  struct statvfs info;
  if (statvfs(".", &info) != 0) return -1;
  return static_cast<long long>(info.f_bavail) * static_cast<long long>(info.f_frsize);
}

int EraseFile(std::string_view dosPath) { return FileEraser().Erase(dosPath); }

}  // namespace host
