/*
 * Builds a template path under the system's temporary directory and has mkdtemp replace its six
 * X's in place, throwing when that fails.
 */
#include "tests/support/temp_directory.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

namespace testsupport {

// mkdtemp: a new name, mode 0700.
std::string MakeTempDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "trovex-test-XXXXXX").string();
  char* made = mkdtemp(pattern.data());
  if (made == nullptr) throw std::runtime_error("mkdtemp failed");
  return made;
}

}  // namespace testsupport
