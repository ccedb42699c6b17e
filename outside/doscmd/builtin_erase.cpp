// ERASE and DEL: erase files by name or by unquoted wildcard pattern. As in
// DOS, a read-only file is refused ("Access denied") and kept, directories
// are never erased, hidden files are not matched by a pattern, and a pattern
// for every file of a directory is confirmed first. A failure is reported
// and the command goes on with the next file.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "host/dos_path.h"
#include "host/dos_search.h"
#include "outside/doscmd/builtins.h"
#include "outside/doscmd/console.h"
#include "outside/doscmd/dos_names.h"

namespace doscmd {

namespace {

// Erases the file a host path names, by the rules of the DOS view: a
// directory or a read-only file (the owner may not write it; links have no
// such bit) is refused and kept; what the view doesn't show is not found.
// The path is resolved once by the caller: an erase script names each of
// many thousands of files once, and a second case-insensitive resolution
// per file (attributes, then erasing) would double its cost.
int EraseResolvedFile(const std::string& hostPath) {
  struct stat info;
  if (lstat(hostPath.c_str(), &info) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EACCES;
  if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) return ENOENT;
  if (S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0) return EACCES;
  return unlink(hostPath.c_str()) == 0 ? 0 : errno;
}

int EraseOne(const std::string& dosPath) {
  std::optional<std::string> hostPath = host::ToHostPath(dosPath);
  int error = hostPath ? EraseResolvedFile(*hostPath) : ENODEV;
  if (error == 0) return 0;
  ReportError(DescribeFileError(error, dosPath));
  return 1;
}

bool MatchesEveryFile(std::string_view pattern) { return pattern == "*.*" || pattern == "*"; }

int ErasePattern(const std::string& pattern) {
  SplitName split = SplitDirectory(pattern);
  if (MatchesEveryFile(split.name) &&
      !AskYesNo("All files in directory will be deleted!\r\nAre you sure (Y/N)?")) {
    return 0;
  }
  std::vector<std::string> matches;
  host::DosSearch search;
  for (bool found = search.First(pattern, 0); found; found = search.Next()) {
    matches.push_back(std::string(split.directory) + search.Entry().name);
  }
  if (matches.empty()) {
    ReportError(DescribeFileError(search.Error(), pattern));
    return 1;
  }
  int status = 0;
  for (const std::string& match : matches) status |= EraseOne(match);
  return status;
}

}  // namespace

int RunErase(const Invocation& invocation, Session&) {
  if (invocation.arguments.empty()) {
    ReportError("Required parameter missing");
    return 1;
  }
  for (const Word& name : invocation.arguments) {
    if (!name.literal && !name.text.empty() && name.text[0] == '/') {
      ReportError("Invalid switch - " + name.text);
      return 1;
    }
  }
  int status = 0;
  for (const Word& name : invocation.arguments) {
    status |= (name.literal || !HasWildcard(name.text)) ? EraseOne(name.text) : ErasePattern(name.text);
  }
  return status;
}

}  // namespace doscmd
