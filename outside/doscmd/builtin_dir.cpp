// DIR: lists the entries of a directory that match a pattern, hidden ones
// left out: "." and ".." first, then by name with case ignored (the host's
// directory order means nothing to a reader). "dir", "dir SUB", "dir *.TXT", "dir *./w"
// (switches may follow a pattern directly), "dir README" (README.*). A
// quoted name is taken literally: only the entry of exactly that name.
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "host/dos_path.h"
#include "host/dos_search.h"
#include "host/name_lookup.h"
#include "host/name_parts.h"
#include "outside/doscmd/builtins.h"
#include "outside/doscmd/console.h"
#include "outside/doscmd/dir_listing.h"
#include "outside/doscmd/dos_names.h"

namespace doscmd {

namespace {

struct DirRequest {
  std::string pattern;  // as given; empty for the current directory
  bool literal = false;
  bool wide = false;
};

// Reads the pattern and the switches; reports and returns nullopt on a bad one.
std::optional<DirRequest> ReadRequest(const std::vector<Word>& arguments) {
  DirRequest request;
  bool havePattern = false;
  auto takePattern = [&](const std::string& pattern, bool literal) {
    if (havePattern) {
      ReportError("Too many parameters - " + pattern);
      return false;
    }
    havePattern = true;
    request.pattern = pattern;
    request.literal = literal;
    return true;
  };
  for (const Word& word : arguments) {
    if (word.literal) {
      if (!takePattern(word.text, true)) return std::nullopt;
      continue;
    }
    std::size_t slash = word.text.find('/');
    if (slash > 0 && !takePattern(word.text.substr(0, slash), false)) return std::nullopt;
    while (slash != std::string::npos) {
      std::size_t next = word.text.find('/', slash + 1);
      std::string letter = word.text.substr(slash + 1, next == std::string::npos ? next : next - slash - 1);
      if (letter != "W" && letter != "w") {
        ReportError("Invalid switch - /" + letter);
        return std::nullopt;
      }
      request.wide = true;
      slash = next;
    }
  }
  return request;
}

// Where to search and what for.
struct SearchTarget {
  std::string directory;  // DOS directory part, with its separator, or empty
  std::string name;       // pattern, or the literal name
  bool literal;
};

SearchTarget TargetOf(const DirRequest& request) {
  host::SplitName split = host::SplitDirectory(request.pattern);
  SearchTarget target{std::string(split.directory), std::string(split.name), request.literal};
  if (target.name.empty()) {
    target = {target.directory, "*.*", false};
  } else if (target.name == "." || target.name == "..") {
    target = {request.pattern + "\\", "*.*", false};
  } else if (request.literal || !host::HasWildcard(target.name)) {
    std::optional<std::uint8_t> attributes = host::FileAttributes(request.pattern);
    if (attributes && (*attributes & host::kDirectory)) {
      target = {request.pattern + "\\", "*.*", false};
    } else if (!request.literal && target.name.find('.') == std::string::npos) {
      target.name += ".*";  // DOS reads "dir README" as README.*
    }
  }
  return target;
}

// The full DOS form of a directory part: "" -> the current directory.
std::optional<std::string> FullDosDirectory(const std::string& directory) {
  std::optional<std::string> hostPath = host::ToHostPath(directory.empty() ? "." : directory);
  if (!hostPath) return std::nullopt;
  // The paths are UTF-8, which the library takes only as its UTF-8 strings.
  const auto asPath = [](const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
  };
  std::filesystem::path absolute = asPath(*hostPath);
  if (absolute.is_relative()) absolute = asPath(host::CurrentHostDirectory()) / absolute;
  std::filesystem::path normal = absolute.lexically_normal();
  // "dir/." comes out as "dir/": a directory is named without its last
  // separator, a root with it.
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  const std::u8string text = normal.u8string();
  return host::ToDosPath(std::string(text.begin(), text.end()));
}

// "." before "..", both before any other name; names by their lower-case form.
bool ListsBefore(const host::DosEntry& a, const host::DosEntry& b) {
  auto rank = [](const std::string& name) { return name == "." ? 0 : name == ".." ? 1 : 2; };
  if (rank(a.name) != rank(b.name)) return rank(a.name) < rank(b.name);
  return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                      [](char x, char y) { return host::LowerAscii(x) < host::LowerAscii(y); });
}

std::vector<host::DosEntry> FindEntries(const SearchTarget& target) {
  std::vector<host::DosEntry> entries;
  host::DosSearch search;
  for (bool found = search.First(target.directory + target.name, host::kDirectory); found; found = search.Next()) {
    if (target.literal && !host::EqualIgnoringCase(search.Entry().name, target.name)) continue;
    entries.push_back(search.Entry());
  }
  std::stable_sort(entries.begin(), entries.end(), ListsBefore);
  return entries;
}

}  // namespace

int RunDir(const Invocation& invocation, Session&) {
  std::optional<DirRequest> request = ReadRequest(invocation.arguments);
  if (!request) return 1;
  SearchTarget target = TargetOf(*request);
  std::optional<std::string> directory = FullDosDirectory(target.directory);
  if (!directory) {
    ReportError("Invalid drive");
    return 1;
  }
  WriteDirectoryHeader(*directory);
  std::vector<host::DosEntry> entries = FindEntries(target);
  if (entries.empty()) {
    ReportError("File not found");
    return 1;
  }
  if (request->wide) {
    WriteWideEntries(entries);
  } else {
    WriteEntryLines(entries);
  }
  WriteTotals(entries, host::FreeBytes(host::CurrentDrive()));
  return 0;
}

}  // namespace doscmd
