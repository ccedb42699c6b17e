// Entry-name checks and link-refusing directory walks for the extractor.
#include "outside/zip/safe_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

namespace zipio {

std::optional<std::vector<std::string>> SplitEntryName(const std::string& name, std::string& reason) {
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) {
    reason = "absolute name";
    return std::nullopt;
  }
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) {
    reason = "name with a drive letter";
    return std::nullopt;
  }
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    std::string part = name.substr(start, end - start);
    if (part == "..") {
      reason = "name with a \"..\" component";
      return std::nullopt;
    }
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
    start = end + 1;
  }
  if (parts.empty()) {
    reason = "empty name";
    return std::nullopt;
  }
  return parts;
}

int OpenDirectoryBelow(int rootFd, const std::vector<std::string>& parts, std::size_t count, bool create) {
  int current = dup(rootFd);
  for (std::size_t i = 0; i < count && current >= 0; ++i) {
    const char* part = parts[i].c_str();
    int next = openat(current, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0 && errno == ENOENT && create) {
      if (mkdirat(current, part, 0755) != 0 && errno != EEXIST) {
        int saved = errno;
        close(current);
        errno = saved;
        return -1;
      }
      next = openat(current, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    int saved = errno;
    close(current);
    errno = saved;
    current = next;
  }
  return current;
}

std::string JoinParts(const std::vector<std::string>& parts, std::size_t count) {
  std::string joined;
  for (std::size_t i = 0; i < count; ++i) joined += (i ? "/" : "") + parts[i];
  return joined;
}

}  // namespace zipio
