// Where the programs under test are, and what counts as a crash, on every
// host.
#include "tests/support/run_program.h"

namespace testsupport {

std::string BinPath(const std::string& name) { return std::string(TROVEX_BIN_DIR) + "/" + name; }
std::string TestBinPath(const std::string& name) { return std::string(TROVEX_TEST_BIN_DIR) + "/" + name; }

bool Crashed(const RunResult& result) {
  if (result.signal != 0 || result.hung) return true;
  for (const char* mark : {"AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer", "runtime error:"}) {
    if (result.errors.find(mark) != std::string::npos || result.output.find(mark) != std::string::npos) return true;
  }
  return false;
}

}  // namespace testsupport
