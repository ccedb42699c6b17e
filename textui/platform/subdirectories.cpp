/*
 * Walks a DOS search of the current directory and collects the names of its subdirectories.
 */
#include "textui/platform/subdirectories.h"

#include "host/dos_search.h"

namespace textui {

std::vector<std::string> HostSubdirectories() {
  std::vector<std::string> names;
  host::DosSearch search;
  for (bool found = search.First("*.*", host::kDirectory); found; found = search.Next()) {
    const host::DosEntry& entry = search.Entry();
    // A DOS search for directories also returns plain files, hence the attribute test.
    if ((entry.attributes & host::kDirectory) && entry.name != "." && entry.name != "..") names.push_back(entry.name);
  }
  return names;
}

}  // namespace textui
