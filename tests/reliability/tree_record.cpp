/*
 * Turns a directory tree into a sorted map from relative path to entry, and compares such maps.
 * RecordTree opens the root and hands its descriptor to Walk, which lists, stats and hashes
 * through descriptors and calls itself for subdirectories, adding to one shared record.
 * DescribeChanges then works on two finished records alone, without touching the disk.
 */
#include "tests/reliability/tree_record.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace reliability {

namespace {

constexpr std::uint64_t kFnvBasis = 1469598103934665603ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

// Takes the hash so far, so a file read in chunks gets the same value as ContentHash gives for the
// whole content at once.
std::uint64_t HashBytes(std::uint64_t hash, const char* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    // Where char is signed, a byte such as 0xFF would otherwise widen to all ones and flip the
    // upper bits too.
    hash ^= static_cast<unsigned char>(data[i]);
    hash *= kFnvPrime;
  }
  return hash;
}

// Hashes the file at dirFd/name; false when it can't be opened or read.
bool HashFile(int dirFd, const char* name, std::uint64_t& hash) {
  // O_NOFOLLOW makes the open fail if a link has taken the file's place since Walk looked at it.
  int fd = openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  hash = kFnvBasis;
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) hash = HashBytes(hash, buffer, static_cast<size_t>(n));
  close(fd);
  // read ends the loop with 0 at end of file and -1 on error, when the hash covers only part of
  // the content.
  return n == 0;
}

std::vector<std::string> EntryNames(int dirFd) {
  std::vector<std::string> names;
  // closedir also closes the descriptor under the stream, so it gets one of its own and dirFd
  // stays usable for the caller.
  int fd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return names;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return names;
  }
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

void Walk(int dirFd, const std::string& prefix, const std::set<std::string>& skip, TreeRecord& record) {
  for (const std::string& name : EntryNames(dirFd)) {
    const std::string path = prefix.empty() ? name : prefix + "/" + name;
    if (skip.count(path)) continue;
    struct stat st;
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    TreeEntry entry;
    // Drops the file type bits: 0100644 becomes 0644.
    entry.mode = st.st_mode & 07777;
    if (S_ISREG(st.st_mode)) {
      entry.type = EntryType::kFile;
      entry.size = static_cast<std::uint64_t>(st.st_size);
      entry.mtime = st.st_mtim;
      entry.readable = HashFile(dirFd, name.c_str(), entry.hash);
    } else if (S_ISLNK(st.st_mode)) {
      entry.type = EntryType::kLink;
      entry.linkTarget.resize(4096);
      ssize_t n = readlinkat(dirFd, name.c_str(), entry.linkTarget.data(), entry.linkTarget.size());
      // readlinkat adds no terminator, so the buffer is cut to the count returned, or to nothing
      // on failure.
      entry.linkTarget.resize(n > 0 ? static_cast<size_t>(n) : 0);
    } else if (S_ISDIR(st.st_mode)) {
      entry.type = EntryType::kDirectory;
    }
    // Stored before the descent, so a directory that can't be opened still has its entry, without
    // children.
    record[path] = entry;
    if (entry.type == EntryType::kDirectory) {
      int child = openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child >= 0) {
        Walk(child, path, skip, record);
        close(child);
      }
    }
  }
}

const char* TypeName(EntryType type) {
  switch (type) {
    case EntryType::kFile: return "file";
    case EntryType::kDirectory: return "directory";
    case EntryType::kLink: return "link";
    case EntryType::kOther: return "other";
  }
  return "?";
}

}  // namespace

TreeRecord RecordTree(const std::string& root, const std::set<std::string>& skip) {
  TreeRecord record;
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A root that can't be opened gives the same empty record as an empty directory.
  if (fd < 0) return record;
  Walk(fd, "", skip, record);
  close(fd);
  return record;
}

std::uint64_t ContentHash(const std::string& bytes) { return HashBytes(kFnvBasis, bytes.data(), bytes.size()); }

bool SameContent(const TreeEntry& a, const TreeEntry& b, bool withMode) {
  if (a.type != b.type) return false;
  if (withMode && a.mode != b.mode) return false;
  switch (a.type) {
    // An unreadable file matches nothing, not even its own entry, so DescribeChanges reports it as
    // changed.
    case EntryType::kFile: return a.size == b.size && a.hash == b.hash && a.readable && b.readable;
    case EntryType::kLink: return a.linkTarget == b.linkTarget;
    default: return true;
  }
}

std::vector<std::string> DescribeChanges(const TreeRecord& before, const TreeRecord& after) {
  std::vector<std::string> changes;
  for (const auto& [path, entry] : before) {
    auto it = after.find(path);
    if (it == after.end()) {
      changes.push_back("removed " + std::string(TypeName(entry.type)) + " " + path);
    } else if (!SameContent(entry, it->second) ||
               (entry.type == EntryType::kFile && (entry.mtime.tv_sec != it->second.mtime.tv_sec ||
                                                   entry.mtime.tv_nsec != it->second.mtime.tv_nsec))) {
      changes.push_back("changed " + path);
    }
  }
  for (const auto& [path, entry] : after) {
    if (!before.count(path)) changes.push_back("added " + std::string(TypeName(entry.type)) + " " + path);
  }
  return changes;
}

int CountFiles(const TreeRecord& record) {
  int count = 0;
  for (const auto& [path, entry] : record) count += entry.type == EntryType::kFile || entry.type == EntryType::kLink;
  return count;
}

}  // namespace reliability
