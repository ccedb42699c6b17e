// Running trovexcl on Windows under the recording interpreter
// (recorder.cpp), which hands each command on to the bundled doscmd.
#include <filesystem>

#include "tests/cmdline/trovexcl_run.h"

namespace cmdlinetest {

namespace fs = std::filesystem;

// The recorder reads the log's and the interpreter's names from its
// environment: it is a program of the build, not a script written here.
void TrovexclTree::WriteRecorder(const std::string&) const {}

Outcome TrovexclTree::Run(const std::vector<std::string>& arguments, const RunSettings& settings) const {
  std::remove(log_.c_str());
  std::vector<std::string> argv = {settings.program.empty() ? testsupport::BinPath("trovexcl")
                                                            : settings.program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  testsupport::RunOptions options;
  options.directory = W();
  options.setEnv = settings.setEnv;
  if (!settings.setEnv.contains("COMSPEC")) {
    options.setEnv["COMSPEC"] =
        settings.interpreter.empty() ? testsupport::TestBinPath("cmdline_recorder.exe") : settings.interpreter;
  }
  options.setEnv["TROVEX_TEST_COMMAND_LOG"] = log_;
  options.setEnv["TROVEX_TEST_INTERPRETER"] = testsupport::BinPath("doscmd.exe");
  options.setEnv["PATH"] = settings.path.empty()
                               ? fs::path(testsupport::BinPath("trovexcl")).parent_path().string() +
                                     ";C:\\windows\\system32;C:\\windows"
                               : settings.path;
  if (!settings.setEnv.contains("TROVEX_FREE_BYTES")) options.unsetEnv.push_back("TROVEX_FREE_BYTES");
  const testsupport::RunResult result = testsupport::RunProgram(argv, options);
  return {result.status, result.output, result.errors, CommandsLogged()};
}

}  // namespace cmdlinetest
