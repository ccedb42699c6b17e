// The interpreter's test helpers on a POSIX host: doscmd's words in its
// argument vector, drive C: at "/", and /bin/sh scripts as programs.
#include <algorithm>
#include <filesystem>

#include "tests/doscmd/doscmd_run.h"

namespace doscmdtest {

namespace fs = std::filesystem;

const char kPathListSeparator = ':';

testsupport::RunResult RunDoscmd(const std::string& line, const std::string& directory,
                                 testsupport::RunOptions options) {
  options.directory = directory;
  return testsupport::RunProgram({testsupport::BinPath("doscmd"), "/C", line}, options);
}

std::string DosForm(const std::string& hostPath) {
  std::string dos = "C:" + hostPath;
  std::replace(dos.begin(), dos.end(), '/', '\\');
  return dos;
}

void WriteScript(const testsupport::TempTree& tree, const std::string& relative, const std::string& body) {
  tree.WriteFile(relative, "#!/bin/sh\n" + body + "\n");
  fs::permissions(tree / relative, fs::perms::owner_all, fs::perm_options::add);
}

}  // namespace doscmdtest
