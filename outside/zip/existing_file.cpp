// Comparing an entry with the file already at its place.
#include "outside/zip/existing_file.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "outside/zip/safe_paths.h"

namespace zipio {

namespace {

// CRC-32 of a file below dirFd, or nullopt when it can't be read.
std::optional<std::uint32_t> FileCrc(int dirFd, const std::string& name) {
  int fd = openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::vector<std::uint8_t> buffer(1u << 20);
  std::uint32_t crc = 0;
  ssize_t n;
  while ((n = read(fd, buffer.data(), buffer.size())) > 0) {
    crc = static_cast<std::uint32_t>(libdeflate_crc32(crc, buffer.data(), static_cast<std::size_t>(n)));
  }
  close(fd);
  if (n < 0) return std::nullopt;
  return crc;
}

bool Identical(int dir, const std::string& leaf, const struct stat& st, const zipread::ArchiveEntry& entry,
               const std::string& linkTarget) {
  if (entry.kind == zipread::EntryKind::kLink) {
    if (!S_ISLNK(st.st_mode)) return false;
    std::vector<char> buffer(kMaxLinkTarget + 1);
    ssize_t n = readlinkat(dir, leaf.c_str(), buffer.data(), buffer.size());
    return n >= 0 && std::string(buffer.data(), static_cast<std::size_t>(n)) == linkTarget;
  }
  if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) != entry.size) return false;
  auto crc = FileCrc(dir, leaf);
  return crc && *crc == entry.crc;
}

}  // namespace

Existing InspectExisting(int rootFd, const std::vector<std::string>& parts, const zipread::ArchiveEntry& entry,
                         const std::string& linkTarget, const struct stat& archive) {
  int dir = OpenDirectoryBelow(rootFd, parts, parts.size() - 1, false);
  if (dir < 0) return errno == ENOENT ? Existing::kNoDirectory : Existing::kBlocked;
  struct stat st;
  Existing found = Existing::kAbsent;
  if (fstatat(dir, parts.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (st.st_dev == archive.st_dev && st.st_ino == archive.st_ino) {
      found = Existing::kTheArchive;
    } else if (S_ISDIR(st.st_mode)) {
      found = Existing::kDirectory;
    } else {
      found = Identical(dir, parts.back(), st, entry, linkTarget) ? Existing::kIdentical : Existing::kDiffers;
    }
  }
  close(dir);
  return found;
}

char AskOverwrite(const std::string& shown) {
  std::printf("%s exists. Overwrite (y/n/a)? ", shown.c_str());
  std::fflush(stdout);
  char answer[64] = "";
  if (std::fgets(answer, sizeof answer, stdin) == nullptr) return 'n';
  char c = static_cast<char>(std::tolower(static_cast<unsigned char>(answer[0])));
  return c == 'y' || c == 'a' ? c : 'n';
}

}  // namespace zipio
