// Small helpers on DOS names shared by the built-ins.
#pragma once

#include <string>
#include <string_view>

namespace doscmd {

// The message for a failed file operation on name: "File not found - X",
// "Access denied - X", ..., and for a file an erase kept as changed
// (host::kKeptAsChanged) "Kept, changed after the check: X".
std::string DescribeFileError(int error, std::string_view name);

}  // namespace doscmd
