// ERASE and DEL: erase files by name or by unquoted wildcard pattern. As in
// DOS, a read-only file is refused ("Access denied") and kept, directories
// are never erased, hidden files are not matched by a pattern, and a pattern
// for every file of a directory is confirmed first. A failure is reported
// and the command goes on with the next file.
#include <vector>

#include "host/dos_path.h"
#include "host/dos_search.h"
#include "host/name_parts.h"
#include "host/no_follow_path.h"
#include "outside/doscmd/builtins.h"
#include "outside/doscmd/console.h"
#include "outside/doscmd/dos_names.h"

namespace doscmd {

namespace {

int EraseOne(const std::string& dosPath) {
  int error = host::FileEraser().Erase(dosPath);
  if (error == 0) return 0;
  ReportError(DescribeFileError(error, dosPath));
  return 1;
}

bool MatchesEveryFile(std::string_view pattern) { return pattern == "*.*" || pattern == "*"; }

int ErasePattern(const std::string& pattern) {
  host::SplitName split = host::SplitDirectory(pattern);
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

int RunErase(const Invocation& invocation, Session& session) {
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
    status |= (name.literal || !host::HasWildcard(name.text)) ? EraseOne(name.text) : ErasePattern(name.text);
  }
  if (status != 0) session.eraseIncomplete = true;
  return status;
}

}  // namespace doscmd
