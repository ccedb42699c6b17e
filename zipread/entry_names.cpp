// Entry-name rules shared by every reader of an archive.
#include "zipread/entry_names.h"

#include <algorithm>
#include <cctype>

namespace zipread {

namespace {

// The cast matters: char may be signed, and isalpha is undefined for negative values other than
// EOF.
bool HasDriveLetter(const std::string& name) {
  return name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
}

// Calls part for each component of name from offset start on, '/' and '\'
// both separating and empty and "." components left out; stops when it
// returns false.
template <typename Part>
void ForEachComponent(const std::string& name, std::size_t start, Part part) {
  // start may equal the size, where substr still works and gives an empty component. For "a//b/"
  // the pieces are "a", "", "b" and "", and part sees "a" and "b".
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    std::string component = name.substr(start, end - start);
    if (!component.empty() && component != "." && !part(std::move(component))) return;
    start = end + 1;
  }
}

}  // namespace

// A name is refused as a whole, never repaired: "a/../b" gives nullopt, although "a" was already
// collected when the ".." turned up.
std::optional<std::vector<std::string>> SplitEntryName(const std::string& name, std::string& reason) {
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) {
    reason = "absolute name";
    return std::nullopt;
  }
  if (name.find('\0') != std::string::npos) {
    reason = "name with a NUL byte";
    return std::nullopt;
  }
  if (HasDriveLetter(name)) {
    reason = "name with a drive letter";
    return std::nullopt;
  }
  std::vector<std::string> parts;
  bool climbs = false;
  ForEachComponent(name, 0, [&](std::string part) {
    // This is set anew for each component, so it still tells of a ".." afterwards only because
    // returning false ends the walk there.
    climbs = part == "..";
    if (!climbs) parts.push_back(std::move(part));
    return !climbs;
  });
  if (climbs) {
    reason = "name with a \"..\" component";
    return std::nullopt;
  }
  if (parts.empty()) {
    reason = "empty name";
    return std::nullopt;
  }
  return parts;
}

// "./" qualifies. "/" doesn't, because of its leading separator, nor does "../", since
// ForEachComponent passes ".." on as a component. An empty name is refused here too and stays an
// error in SplitEntryName.
bool NamesTheTarget(const ArchiveEntry& entry) {
  const std::string& name = entry.name;
  if (entry.kind != EntryKind::kDirectory || name.empty() || name[0] == '/' || name[0] == '\\' ||
      HasDriveLetter(name)) {
    return false;
  }
  bool component = false;
  ForEachComponent(name, 0, [&](const std::string&) {
    component = true;
    return false;  // one is enough
  });
  return !component;
}

// count must not exceed parts.size(). For the parts a, b and c, a count of 2 gives "a/b" and a
// count of 0 an empty string.
std::string JoinParts(const std::vector<std::string>& parts, std::size_t count) {
  std::string joined;
  for (std::size_t i = 0; i < count; ++i) joined += (i ? "/" : "") + parts[i];
  return joined;
}

std::optional<std::string> RestoredName(const std::string& name, std::string& reason) {
  std::optional<std::vector<std::string>> parts = SplitEntryName(name, reason);
  if (!parts) return std::nullopt;
  return JoinParts(*parts, parts->size());
}

std::string AimedAtName(const std::string& name) {
  std::vector<std::string> parts;
  // Starting at 2 skips the letter and the colon; a separator after them only adds an empty
  // component, which is dropped. Unlike SplitEntryName, this walk goes on past "..", so a name
  // such as "../.." ends up empty.
  ForEachComponent(name, HasDriveLetter(name) ? 2 : 0, [&](std::string part) {
    if (part != "..") parts.push_back(std::move(part));
    return true;
  });
  return JoinParts(parts, parts.size());
}

bool BothRestored(EntryKind first, EntryKind second) {
  return first == EntryKind::kDirectory && second == EntryKind::kDirectory;
}

}  // namespace zipread
