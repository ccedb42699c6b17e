// The interpreter's test helpers on Windows: doscmd started by the one
// command line a runner gives it, and host paths that are DOS paths
// already.
#include <algorithm>

#include "tests/doscmd/doscmd_run.h"
#include "tests/support/windows/command_line_run.h"

namespace doscmdtest {

const char kPathListSeparator = ';';

testsupport::RunResult RunDoscmd(const std::string& line, const std::string& directory,
                                 testsupport::RunOptions options) {
  options.directory = directory;
  return testsupport::RunCommandLine("\"" + testsupport::BinPath("doscmd") + "\" /C " + line, options);
}

std::string DosForm(const std::string& hostPath) {
  std::string dos = hostPath;
  std::replace(dos.begin(), dos.end(), '/', '\\');
  return dos;
}

}  // namespace doscmdtest
