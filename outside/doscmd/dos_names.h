// Small helpers on DOS names shared by the built-ins.
#pragma once

#include <string>
#include <string_view>

namespace doscmd {

// True when the text holds "*" or "?".
bool HasWildcard(std::string_view text);

// Splits a DOS path into its directory part (up to the last "\" or "/", or
// the "C:" of a drive-relative name; kept with its separator) and its last
// component: "SUB\*.TXT" -> {"SUB\", "*.TXT"}, "C:X" -> {"C:", "X"}.
struct SplitName {
  std::string_view directory;
  std::string_view name;
};
SplitName SplitDirectory(std::string_view path);

// The message for a failed file operation on name: "File not found - X",
// "Access denied - X", ..., and for a file an erase kept as changed
// (host::kKeptAsChanged) "Kept, changed after the check: X".
std::string DescribeFileError(int error, std::string_view name);

}  // namespace doscmd
