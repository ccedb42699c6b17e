// Access control lists set and read with the system's setfacl and getfacl,
// for the tests of what such a list lets through.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// Runs setfacl with args. Empty when it worked; else why not (setfacl
// missing, or a file system that keeps no such lists).
std::string SetAccessList(const std::vector<std::string>& args);

// The access list of path (a directory's default list left out) as getfacl
// shows it: one entry a line ("user::rw-", "user:4321:r--"), ids as numbers.
std::string AccessListOf(const std::string& path);

}  // namespace testsupport
