// Running the two programs for the zip tests.
#include "tests/zip/zip_run.h"

namespace ziptest {

// Puts the resolved program ahead of its arguments in one argv and runs that with the caller's
// options.
testsupport::RunResult RunTool(const std::string& program, const std::vector<std::string>& args,
                               const std::string& directory, testsupport::RunOptions options) {
  bool path = program.find('/') != std::string::npos;
  std::vector<std::string> argv{path ? program : testsupport::BinPath(program)};
  argv.insert(argv.end(), args.begin(), args.end());
  // Replaces any directory the caller set, but only in this by-value copy, so one RunOptions can
  // serve several runs.
  options.directory = directory;
  return testsupport::RunProgram(argv, options);
}

}  // namespace ziptest
