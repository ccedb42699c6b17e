// Detection of the metadata an archive does not keep, from the extended
// attributes and the status.
#include "host/unkept_metadata.h"

#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <string_view>
#include <vector>


namespace host {

namespace {

std::uint8_t KindOfAttribute(std::string_view name) {
  if (name.starts_with("system.posix_acl_") || name.starts_with("system.nfs4_acl")) return kUnkeptAcl;
  if (name == "security.selinux" || name == "security.SMACK64") return 0;
  return kUnkeptAttributes;
}

}  // namespace

std::uint8_t AttributeKinds(int fd) {
  std::vector<char> names(256);
  ssize_t length;
  while ((length = flistxattr(fd, names.data(), names.size())) < 0 && errno == ERANGE) {
    names.resize(names.size() * 4);
  }
  if (length < 0) {
    if (errno == ENOMEM) throw std::bad_alloc();
    return 0;  // no attributes where the file system has none (ENOTSUP)
  }
  std::uint8_t kinds = 0;
  for (std::string_view rest(names.data(), static_cast<std::size_t>(length)); !rest.empty();) {
    std::string_view name = rest.substr(0, rest.find('\0'));
    kinds |= KindOfAttribute(name);
    rest.remove_prefix(std::min(rest.size(), name.size() + 1));
  }
  return kinds;
}

bool HasAccessList(int fd) {
  // A file system keeps an access list that says no more than the mode
  // bits as the mode bits alone, so any such attribute grants more.
  return fgetxattr(fd, "system.posix_acl_access", nullptr, 0) >= 0 ||
         fgetxattr(fd, "system.nfs4_acl", nullptr, 0) >= 0;
}

std::uint8_t StatusKinds(const struct stat& st) {
  std::uint8_t kinds = 0;
  if (S_ISREG(st.st_mode) && st.st_nlink > 1) kinds |= kUnkeptHardLink;
  // A directory's set-group-ID and sticky bits come back with it.
  const mode_t dropped = S_ISDIR(st.st_mode) ? S_ISUID : (S_ISUID | S_ISGID | S_ISVTX);
  if ((st.st_mode & dropped) != 0) kinds |= kUnkeptModeBits;
  return kinds;
}

}  // namespace host
