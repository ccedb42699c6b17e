// Comparing an entry with the file already at its place.
#include "outside/zip/existing_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <string_view>
#include <optional>

#include "host/content_crc.h"
#include "host/fd_io.h"
#include "host/unique_fd.h"
#include "outside/zip/safe_paths.h"
#include "zipread/entry_decoder.h"

namespace zipio {

namespace {

// CRC-32 of a file below dirFd, or nullopt when it can't be read.
std::optional<std::uint32_t> FileCrc(int dirFd, const std::string& name) {
  const host::UniqueFd fd(openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  std::vector<std::uint8_t> buffer(1u << 20);
  return host::ContentCrc(fd.get(), buffer);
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

// The terminal standard input reads from, opened for reading and writing,
// so that the question is shown where the answer is typed even when
// standard output goes to a file; the controlling terminal where that
// can't be opened. None when standard input is no terminal.
host::UniqueFd TerminalOfInput() {
  if (isatty(STDIN_FILENO) != 1) return host::UniqueFd();
  const char* name = ttyname(STDIN_FILENO);
  host::UniqueFd fd(name == nullptr ? -1 : open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) fd.reset(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
  return fd;
}

// The first character of one typed line, the rest of the line read and
// dropped; nullopt at the end of input.
std::optional<char> ReadAnswer(int fd) {
  std::optional<char> first;
  for (char c;;) {
    ssize_t n = read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') return first;
    if (!first) first = c;
  }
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
  const host::UniqueFd terminal = TerminalOfInput();
  if (!terminal.valid()) return 'n';  // a question nobody sees is not asked
  const std::string question = shown + " exists. Overwrite (y/n/a)? ";
  if (!host::WriteAll(terminal.get(), question)) return 'n';
  std::optional<char> first = ReadAnswer(terminal.get());
  if (!first) return 'n';
  char c = static_cast<char>(std::tolower(static_cast<unsigned char>(*first)));
  return c == 'y' || c == 'a' ? c : 'n';
}

}  // namespace zipio
