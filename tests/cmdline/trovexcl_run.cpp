// Running trovexcl under a recording command interpreter.
#include "tests/cmdline/trovexcl_run.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace cmdlinetest {

namespace fs = std::filesystem;

TrovexclTree::TrovexclTree() : log_(tree_ / "commands.log") { tree_.MakeDirectory("W"); }

// The interpreter trovexcl is given: it notes the directory and the command
// line, hands both to the bundled interpreter, and ends with its status.
void TrovexclTree::WriteRecorder(const std::string& afterCommand) const {
  tree_.WriteFile("recorder", "#!/bin/sh\nprintf '%s: %s\\n' \"$(pwd)\" \"$2\" >> '" + log_ + "'\n'" +
                                  testsupport::BinPath("doscmd") + "' \"$@\"\nstatus=$?\n" + afterCommand +
                                  "\nexit $status\n");
  chmod((tree_ / "recorder").c_str(), 0755);
}

std::string TrovexclTree::W(const std::string& relative) const {
  return relative.empty() ? tree_ / "W" : tree_ / ("W/" + relative);
}

void TrovexclTree::WriteFile(const std::string& relativeToW, const std::string& content) const {
  tree_.WriteFile("W/" + relativeToW, content);
}

Outcome TrovexclTree::Run(const std::vector<std::string>& arguments, const RunSettings& settings) const {
  std::remove(log_.c_str());
  WriteRecorder(settings.afterCommand);
  std::vector<std::string> argv = {settings.program.empty() ? testsupport::BinPath("trovexcl")
                                                            : settings.program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  testsupport::RunOptions options;
  options.directory = W();
  options.standardInput = settings.standardInput;
  options.shellPrefix = settings.shellPrefix;
  options.setEnv = settings.setEnv;
  if (!settings.setEnv.contains("COMSPEC")) options.setEnv["COMSPEC"] = tree_ / "recorder";
  options.setEnv["PATH"] =
      settings.path.empty()
          ? fs::path(testsupport::BinPath("trovexcl")).parent_path().string() + ":/usr/bin:/bin"
          : settings.path;
  if (!settings.setEnv.contains("TROVEX_FREE_BYTES")) options.unsetEnv.push_back("TROVEX_FREE_BYTES");
  testsupport::RunResult result = testsupport::RunProgram(argv, options);

  Outcome outcome{result.status, result.output, result.errors, {}};
  const std::string w = fs::canonical(W()).string();
  std::istringstream log(testsupport::ReadFile(log_));
  for (std::string line; std::getline(log, line);) {
    if (line.starts_with(w)) line = line.substr(w.size());
    if (line.starts_with("/")) line = line.substr(1);
    if (line.starts_with(":")) line = "." + line;
    outcome.commands.push_back(line);
  }
  return outcome;
}

std::vector<std::string> ListTree(const std::string& hostDirectory) {
  std::vector<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(hostDirectory)) {
    std::string relative = fs::relative(entry.path(), hostDirectory).string();
    entries.push_back(entry.is_directory() ? relative + "/" : relative);
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

}  // namespace cmdlinetest
