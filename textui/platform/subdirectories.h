// The subdirectories of the current directory as the host lists them: what
// the directory pick offers in the programs.
#pragma once

#include <string>
#include <vector>

namespace textui {

// Their names, in the host's order, without "." and ".." and without the
// hidden ones (a DOS directory search for directories).
std::vector<std::string> HostSubdirectories();

}  // namespace textui
