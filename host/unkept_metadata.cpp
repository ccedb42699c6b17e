// Detection and counting of the metadata an archive does not keep.
#include "host/unkept_metadata.h"

#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <string_view>
#include <vector>

#include "host/thousands.h"

namespace host {

namespace {

constexpr const char* kKindNames[] = {"extended attributes", "access control lists",
                                      "hard links (each name stored as a copy of its own)",
                                      "set-user-ID, set-group-ID or sticky bits"};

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

std::uint8_t StatusKinds(const FileStatus& status) {
  struct stat st {};
  st.st_mode = status.mode;
  st.st_nlink = status.links;
  return StatusKinds(st);
}

std::uint8_t StatusKinds(const struct stat& st) {
  std::uint8_t kinds = 0;
  if (S_ISREG(st.st_mode) && st.st_nlink > 1) kinds |= kUnkeptHardLink;
  // A directory's set-group-ID and sticky bits come back with it.
  const mode_t dropped = S_ISDIR(st.st_mode) ? S_ISUID : (S_ISUID | S_ISGID | S_ISVTX);
  if ((st.st_mode & dropped) != 0) kinds |= kUnkeptModeBits;
  return kinds;
}

void UnkeptTally::Add(std::uint8_t kinds) {
  for (std::size_t i = 0; i < counts_.size(); ++i) {
    if ((kinds & (1u << i)) != 0) ++counts_[i];
  }
}

void UnkeptTally::Add(const UnkeptTally& other) {
  for (std::size_t i = 0; i < counts_.size(); ++i) counts_[i] += other.counts_[i];
}

std::string UnkeptTally::Notice() const {
  std::string kinds;
  for (std::size_t i = 0; i < counts_.size(); ++i) {
    if (counts_[i] == 0) continue;
    if (!kinds.empty()) kinds += ", ";
    kinds += std::string(kKindNames[i]) + " (" + Counted(counts_[i], "file", "files") + ")";
  }
  return kinds.empty() ? "" : "not kept in the archive: " + kinds;
}

}  // namespace host
