// Helpers for the interpreter's tests that serve every host.
#include "tests/doscmd/doscmd_run.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace doscmdtest {

namespace fs = std::filesystem;

// Sets up runs of doscmd and breaks what they leave into vectors that tests can compare. RunInTree
// passes its changed options on to RunDoscmd, while WithEnv and WithInput build options from
// defaults. WideNames works on lines already split, as Lines returns them.
testsupport::RunResult RunInTree(const std::string& line, const testsupport::TempTree& tree,
                                 testsupport::RunOptions options) {
  auto path = options.setEnv.find("PATH");
  // The right side is evaluated before setEnv["PATH"] can insert an entry, so the lookup above
  // still holds. With ":" as separator, tree "/tmp/t" and PATH "/bin" give "/tmp/t:/bin".
  options.setEnv["PATH"] =
      path == options.setEnv.end() ? tree.path() : tree.path() + kPathListSeparator + path->second;
  return RunDoscmd(line, tree.path(), std::move(options));
}

testsupport::RunOptions WithEnv(const std::string& name, const std::string& value) {
  testsupport::RunOptions options;
  options.setEnv[name] = value;
  return options;
}

testsupport::RunOptions WithInput(const std::string& input, const std::string& directory) {
  testsupport::RunOptions options;
  options.standardInput = input;
  options.directory = directory;
  return options;
}

void WriteBatch(const testsupport::TempTree& tree, const std::string& relative, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  tree.WriteFile(relative, text);
}

std::vector<std::string> Lines(const std::string& output) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find("\r\n", start);
    // An unended last line is kept: "a\r\nb" gives "a" and "b", but "a\r\n" only "a".
    if (end == std::string::npos) {
      lines.push_back(output.substr(start));
      break;
    }
    lines.push_back(output.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::vector<std::string> WideNames(const std::vector<std::string>& lines) {
  std::vector<std::string> names;
  // Adding 2 to i avoids unsigned wraparound on short listings; seven lines yield indices 3 and 4.
  for (std::size_t i = 3; i + 2 < lines.size(); ++i) {
    std::istringstream words(lines[i]);
    for (std::string word; words >> word;) names.push_back(word);
  }
  return names;
}

std::vector<std::string> NamesIn(const std::string& hostDirectory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(hostDirectory)) names.push_back(entry.path().filename().string());
  // Directory iteration has no specified order, so sorting makes comparisons stable.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace doscmdtest
