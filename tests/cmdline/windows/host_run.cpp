// The recording interpreter on Windows: recorder.cpp, a program of the
// suite, which hands each command on to the bundled doscmd.
#include "tests/cmdline/trovexcl_run.h"

#include <cctype>
#include <regex>

namespace cmdlinetest {

const char* const kSystemDirectories = ";C:\\windows\\system32;C:\\windows";

const char* const kSystemInterpreter = "C:\\windows\\system32\\cmd.exe";

std::string ProgramsByName(const std::string& command) {
  static const std::regex fullPath("\"[^\"]*\\\\(treewipe|pkzip|pkunzip|list)\\.exe\"", std::regex::icase);
  std::string named;
  auto at = command.cbegin();
  for (std::sregex_iterator match(command.begin(), command.end(), fullPath), end; match != end; ++match) {
    named.append(at, (*match)[0].first);
    std::string name = (*match)[1].str();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    named += name;
    at = (*match)[0].second;
  }
  return named.append(at, command.cend());
}

// It reads the log's and the interpreter's names from its environment; no
// shell lines run after a command here.
std::string TrovexclTree::Recorder(const std::string&, testsupport::RunOptions& options) const {
  options.setEnv["TROVEX_TEST_COMMAND_LOG"] = log_;
  options.setEnv["TROVEX_TEST_INTERPRETER"] = testsupport::BinPath("doscmd.exe");
  return testsupport::TestBinPath("cmdline_recorder.exe");
}

}  // namespace cmdlinetest
