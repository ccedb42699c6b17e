// The trees trovexcl runs in, and what the tests look at after a run.
#include "tests/cmdline/trovexcl_run.h"

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>

namespace cmdlinetest {

namespace fs = std::filesystem;

// The log lies beside W, not in it, so listings of W never show it. log_ is built from tree_,
// which has to stay declared before it.
TrovexclTree::TrovexclTree() : log_(tree_ / "commands.log") { tree_.MakeDirectory("W"); }

std::string TrovexclTree::W(const std::string& relative) const {
  return relative.empty() ? tree_ / "W" : tree_ / ("W/" + relative);
}

void TrovexclTree::WriteFile(const std::string& relativeToW, const std::string& content) const {
  tree_.WriteFile("W/" + relativeToW, content);
}

Outcome TrovexclTree::Run(const std::vector<std::string>& arguments, const RunSettings& settings) const {
  // The log of an earlier run in the same tree goes first, so the outcome holds this run's
  // commands alone.
  std::remove(log_.c_str());
  std::vector<std::string> argv = {settings.program.empty() ? testsupport::BinPath("trovexcl")
                                                            : settings.program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  testsupport::RunOptions options;
  options.directory = W();
  options.shellPrefix = settings.shellPrefix;
  options.setEnv = settings.setEnv;
  // Recorder may add to the options, so it comes after setEnv is assigned, which would wipe its
  // additions.
  const std::string recorder = Recorder(settings.afterCommand, options);
  // A COMSPEC in setEnv wins over both the interpreter setting and the recorder.
  if (!settings.setEnv.contains("COMSPEC")) {
    options.setEnv["COMSPEC"] = settings.interpreter.empty() ? recorder : settings.interpreter;
  }
  options.setEnv["PATH"] =
      settings.path.empty()
          ? fs::path(testsupport::BinPath("trovexcl")).parent_path().string() + kSystemDirectories
          : settings.path;
  if (!settings.setEnv.contains("TROVEX_FREE_BYTES")) options.unsetEnv.push_back("TROVEX_FREE_BYTES");
  const testsupport::RunResult result = testsupport::RunProgram(argv, options);
  return {result.status, result.output, result.errors, CommandsLogged()};
}

std::vector<std::string> TrovexclTree::CommandsLogged() const {
  std::vector<std::string> commands;
  const std::string w = fs::canonical(W()).string();
  std::istringstream log(testsupport::ReadFile(log_));
  for (std::string line; std::getline(log, line);) {
    // "<W>/GAMES: CMD" becomes "GAMES: CMD"; a command run in W itself leaves ": CMD", which
    // becomes ".: CMD".
    if (line.starts_with(w)) line = line.substr(w.size());
    if (line.starts_with("/") || line.starts_with("\\")) line = line.substr(1);
    if (line.starts_with(":")) line = "." + line;
    commands.push_back(ProgramsByName(line));
  }
  return commands;
}

std::vector<std::string> ListTree(const std::string& hostDirectory) {
  std::vector<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(hostDirectory)) {
    std::string relative = fs::relative(entry.path(), hostDirectory).generic_string();
    entries.push_back(entry.is_directory() ? relative + "/" : relative);
  }
  // Directory iteration has no set order, and the tests compare whole lists.
  std::sort(entries.begin(), entries.end());
  return entries;
}

void MakeGames(const TrovexclTree& w, const std::string& dir) {
  w.WriteFile(dir + "/README.TXT", "read me\r\n");
  w.WriteFile(dir + "/MY FILE.TXT", "blank in the name");
  w.WriteFile(dir + "/100%.TXT", "percent in the name");
  // The five files total 3049 bytes, the "3.0 kB" the progress test expects; another size here
  // breaks it.
  w.WriteFile(dir + "/SUB/DATA.BIN", std::string(3000, 'd'));
  w.WriteFile(dir + "/SUB/DEEP/X.TXT", "deep");
  // An existing directory is no error, so a shrunk tree can be filled again for an update.
  fs::create_directories(w.W(dir + "/EMPTY"));
}

bool EndsWithCompletionAndResult(const std::string& output, const std::string& completion,
                                 const std::string& resultPattern) {
  // The match must cover everything after the last completion text, so a further line fails it. A
  // pattern with alternatives needs parentheses, or the newline belongs to the last one only.
  const std::size_t at = output.rfind(completion);
  return at != std::string::npos &&
         std::regex_match(output.substr(at + completion.size()), std::regex(resultPattern + "\n"));
}

// An empty part is found in every text, which table cases without a window rely on.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace cmdlinetest
