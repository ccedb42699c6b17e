// Tree snapshots for the zip tests.
#include "tests/zip/zip_test_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "zipread/archive_reader.h"

namespace fs = std::filesystem;

namespace ziptest {

// Feeds the file to zlib in pieces of up to 1 MiB, so a large file is not held in memory whole. A
// file that can't be opened gives 0, which is also the CRC-32 of an empty file.
std::uint32_t FileCrc(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return 0;
  std::vector<unsigned char> buffer(1 << 20);
  uLong crc = crc32(0, nullptr, 0);
  ssize_t n;
  while ((n = read(fd, buffer.data(), buffer.size())) > 0) crc = crc32(crc, buffer.data(), static_cast<uInt>(n));
  close(fd);
  return static_cast<std::uint32_t>(crc);
}

// The iterator does not descend through symbolic links to directories, so such a link is recorded
// as one node and a link cycle can't trap the walk.
std::map<std::string, NodeInfo> Snapshot(const std::string& root, const std::vector<std::string>& except) {
  std::map<std::string, NodeInfo> nodes;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    std::string relative = it->path().lexically_relative(root).string();
    // Compares whole relative paths and skips only that node: leaving out "sub" still records
    // "sub/a.txt" unless it is listed too.
    if (std::find(except.begin(), except.end(), relative) != except.end()) continue;
    struct stat st;
    // lstat describes a link itself, so a dangling link is recorded as well.
    lstat(it->path().c_str(), &st);
    NodeInfo node;
    node.mode = st.st_mode & 07777;
    node.mtime = st.st_mtim.tv_sec;
    if (S_ISLNK(st.st_mode)) {
      node.type = 'l';
      node.target = fs::read_symlink(it->path()).string();
      node.mode = 0;  // link modes are not kept by the host
    } else if (S_ISDIR(st.st_mode)) {
      // Size and crc stay 0 here, since a directory's own size depends on the filesystem and would
      // make equal trees differ.
      node.type = 'd';
    } else {
      node.type = 'f';
      node.size = static_cast<std::uint64_t>(st.st_size);
      node.crc = FileCrc(it->path());
    }
    nodes[relative] = node;
  }
  return nodes;
}

std::vector<std::string> EntryNames(const std::string& archive) {
  std::string error;
  auto reader = zipread::ArchiveReader::Open(archive, error);
  std::vector<std::string> names;
  if (!reader) return names;
  reader->ForEachEntry([&](const zipread::ArchiveEntry& entry) {
    names.push_back(entry.name);
    return true;
  });
  return names;
}

// Each entry travels as four command-line arguments, so name and content can't hold a NUL byte.
// The mode goes into the upper 16 bits of the external attributes, where Unix tools keep st_mode.
bool MakeForeignArchive(const std::string& archive, const std::vector<ForeignEntry>& entries) {
  // Arguments in fours: name, content, mtime, mode. Names pass as bytes.
  static const char* kScript =
      "import os, sys, time, zipfile\n"
      "args = [os.fsencode(a) for a in sys.argv[2:]]\n"
      "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
      "    for i in range(0, len(args), 4):\n"
      "        name, content, mtime, mode = args[i:i + 4]\n"
      "        info = zipfile.ZipInfo(name.decode('utf-8', 'surrogateescape'),\n"
      "                               time.localtime(int(mtime))[:6])\n"
      "        info.external_attr = int(mode) << 16\n"
      "        z.writestr(info, content)\n";
  std::vector<std::string> args{"python3", "-c", kScript, archive};
  for (const auto& entry : entries) {
    args.insert(args.end(), {entry.name, entry.content, std::to_string(entry.mtime), std::to_string(entry.mode)});
  }
  return RunTool("/usr/bin/env", args, ".").status == 0;
}

void SetMtime(const std::string& path, std::int64_t seconds) {
  // The first element is the access time, the second the modification time; both are set, to a
  // whole second.
  timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
  utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// The first pass reports missing and differing paths, the second only those absent from expected,
// so no path is reported twice.
std::string Differences(const std::map<std::string, NodeInfo>& expected, const std::map<std::string, NodeInfo>& actual) {
  std::ostringstream out;
  auto describe = [](const NodeInfo& n) {
    std::ostringstream s;
    // The stream stays octal until std::dec, so mode 0644 prints as 644 while the numbers after it
    // are decimal.
    s << n.type << " mode " << std::oct << n.mode << std::dec << " mtime " << n.mtime << " size " << n.size << " crc "
      << n.crc << " target '" << n.target << "'";
    return s.str();
  };
  for (const auto& [path, node] : expected) {
    auto found = actual.find(path);
    if (found == actual.end()) {
      out << "missing: " << path << "\n";
    } else if (!(found->second == node)) {
      out << "differs: " << path << "\n  expected " << describe(node) << "\n  actual   " << describe(found->second)
          << "\n";
    }
  }
  for (const auto& [path, node] : actual) {
    if (!expected.count(path)) out << "unexpected: " << path << "\n";
  }
  return out.str();
}

}  // namespace ziptest
