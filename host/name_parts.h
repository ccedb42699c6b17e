// The last component of a path and the directory before it, for DOS paths
// and for host paths, and whether a name is a wildcard pattern.
#pragma once

#include <string_view>

namespace host {

// The two sides of a path's last separator. Both views point into the path
// given, or are constant text: they live as long as the path does.
struct SplitName {
  std::string_view directory;
  std::string_view name;
};

// Splits a DOS path into its directory part (up to the last "\" or "/", or
// the "C:" of a drive-relative name; kept with its separator) and its last
// component: "SUB\*.TXT" -> {"SUB\", "*.TXT"}, "C:X" -> {"C:", "X"},
// "X" -> {"", "X"}.
SplitName SplitDirectory(std::string_view path);

// The characters that separate a host path's components: "/" on POSIX,
// where a "\" is a name's own character; "\" and "/" on Windows.
std::string_view HostSeparators();

// Splits a host path at its last separator into a directory to open and
// the name in it: "/a/b" -> {"/a", "b"}, "/b" -> {"/", "b"}, "b" -> {".",
// "b"}, "a/" -> {"a", ""}; on Windows also "C:\b" -> {"C:\", "b"}.
SplitName SplitHostPath(std::string_view path);

// True when the name holds "*" or "?", so it stands for the names it matches.
bool HasWildcard(std::string_view name);

}  // namespace host
