// Case-insensitive name lookup in a host directory.
#include "host/name_lookup.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

namespace host {

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

std::optional<std::string> FindEntryName(const std::string& hostDirectory, std::string_view name) {
  if (name.empty()) return std::nullopt;
  std::string exact = hostDirectory + "/" + std::string(name);
  struct stat info;
  if (lstat(exact.c_str(), &info) == 0) return std::string(name);

  std::unique_ptr<DIR, DirCloser> dir(opendir(hostDirectory.c_str()));
  if (!dir) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = readdir(dir.get())) {
    std::string_view candidate = entry->d_name;
    if (EqualIgnoringCase(candidate, name) && (!best || candidate < *best)) best = std::string(candidate);
  }
  return best;
}

}  // namespace host
