/*
 * Runs setfacl and getfacl by absolute path through RunProgram, with no shell in between, so that
 * arguments reach the tools without any quoting.
 */
#include "tests/support/access_lists.h"

#include <unistd.h>

#include "tests/support/run_program.h"

namespace testsupport {

namespace {

constexpr const char* kSetfacl = "/usr/bin/setfacl";
constexpr const char* kGetfacl = "/usr/bin/getfacl";

}  // namespace

std::string SetAccessList(const std::vector<std::string>& args) {
  // Checked first, since a program that can't be executed ends with status 127 and no error text.
  if (access(kSetfacl, X_OK) != 0) return std::string(kSetfacl) + " is missing (scripts/install-deps installs acl)";
  std::vector<std::string> argv{kSetfacl};
  argv.insert(argv.end(), args.begin(), args.end());
  RunResult set = RunProgram(argv);
  return set.status == 0 ? "" : "setfacl failed: " + set.errors;
}

std::string AccessListOf(const std::string& path) {
  return RunProgram({kGetfacl, "--access", "--omit-header", "--numeric", "--absolute-names", path}).output;
}

}  // namespace testsupport
