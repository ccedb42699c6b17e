// The recording interpreter on Windows: recorder.cpp, a program of the
// suite, which hands each command on to the bundled doscmd.
#include "tests/cmdline/trovexcl_run.h"

namespace cmdlinetest {

const char* const kSystemDirectories = ";C:\\windows\\system32;C:\\windows";

// It reads the log's and the interpreter's names from its environment; no
// shell lines run after a command here.
std::string TrovexclTree::Recorder(const std::string&, testsupport::RunOptions& options) const {
  options.setEnv["TROVEX_TEST_COMMAND_LOG"] = log_;
  options.setEnv["TROVEX_TEST_INTERPRETER"] = testsupport::BinPath("doscmd.exe");
  return testsupport::TestBinPath("cmdline_recorder.exe");
}

}  // namespace cmdlinetest
