// The checks of the treewipe suites: the script's lines, the names they
// read back as, and the walk order.
#include "tests/erasescript/script_checks.h"

#include <gtest/gtest.h>

#include <set>

#include "erase_format/erase_script_format.h"
#include "host/dos_path.h"

namespace scriptchecks {

using testsupport::RunOptions;
using testsupport::RunProgram;
using testsupport::RunResult;
using testsupport::TempTree;

namespace {

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty: it would be found at every position and
// the loop would not end.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Cuts at the last backslash: "C:\W\A.TXT" gives "C:\W". A text without a backslash comes back
// whole.
std::string DirectoryOf(const std::string& dosPath) { return dosPath.substr(0, dosPath.rfind('\\')); }

// Strictly below: a directory is not below itself. The backslash test keeps "C:\WX\A" from
// counting as below "C:\W", and the size test before it keeps that index in range.
bool IsBelow(const std::string& path, const std::string& directory) {
  return path.size() > directory.size() && path.compare(0, directory.size(), directory) == 0 &&
         path[directory.size()] == '\\';
}

}  // namespace

const std::string kHeader = erase_format::HeaderText();

// Each word becomes one argument of its own, so "b c" reaches the program as a single word.
RunResult RunTreewipe(const std::string& directory, std::vector<std::string> words, const std::string& shellPrefix) {
  std::vector<std::string> argv = {testsupport::BinPath("treewipe")};
  argv.insert(argv.end(), words.begin(), words.end());
  RunOptions options;
  options.directory = directory;
  options.shellPrefix = shellPrefix;
  return RunProgram(argv, options);
}

// Splits at CR LF and drops the line ends; an empty script gives no lines. A tail without its line
// end is reported as a failure and left out of the result.
std::vector<std::string> ScriptLines(const std::string& script) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < script.size()) {
    std::size_t end = script.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "unterminated last line: " << script.substr(start);
      break;
    }
    lines.push_back(script.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}


// Puts back the line end that ScriptLines took off, since the parser refuses a line cut short.
// After a failure it returns an empty path, so the caller's loop can go on.
std::string ErasedPath(const std::string& line) {
  std::optional<erase_format::EraseScriptLines> script = erase_format::ParseEraseScript(line + "\r\n");
  if (!script || script->fileDosPaths.size() != 1) {
    ADD_FAILURE() << "not an erase line the reader takes: " << line;
    return "";
  }
  return script->fileDosPaths[0];
}



// Compares each path with all later ones for two rules: a directory's own files come before those
// of its subdirectories, and everything below a directory stands together.
void ExpectWalkOrder(const std::vector<std::string>& eraseLines) {
  std::vector<std::string> paths;
  for (const std::string& line : eraseLines) paths.push_back(ErasedPath(line));
  for (std::size_t i = 0; i < paths.size(); ++i) {
    for (std::size_t j = i + 1; j < paths.size(); ++j) {
      // With S\T\D before S\C this fails, because S\T is below S and S still had a file to come.
      EXPECT_FALSE(IsBelow(DirectoryOf(paths[i]), DirectoryOf(paths[j])))
          << paths[j] << " comes after " << paths[i] << ", a file below its directory";
    }
    std::string directory = DirectoryOf(paths[i]);
    bool left = false;
    for (std::size_t j = i + 1; j < paths.size(); ++j) {
      bool inside = IsBelow(paths[j], directory);
      // Tested before the flag is updated, so the first path outside only sets it. For S\C, U\G,
      // S\F the second path sets it and the third fails, with U\G named as the one that splits S.
      EXPECT_FALSE(left && inside) << "the files of " << directory << " are split by " << paths[j - 1];
      left = left || !inside;
    }
  }
}

void ExpectScriptOfTree(const TreeCase& c) {
  TempTree tree;
  c.makeTree(tree);
  // Only the starting directory moves with runIn; {T} in the expected lines still stands for the
  // root of the tree.
  std::string start = std::string(c.runIn).empty() ? tree.path() : tree / c.runIn;
  RunResult result = RunTreewipe(start, c.words);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.errors, "\r\n\r\n");

  std::string header = c.header ? kHeader : "";
  // Has to stop the test on a mismatch: the substr below would throw on an output shorter than the
  // header. Where no header is expected this passes for any output, and a header written anyway
  // shows up as extra lines in the set.
  ASSERT_EQ(result.output.substr(0, header.size()), header);
  std::vector<std::string> lines = ScriptLines(result.output.substr(header.size()));
  std::string dosTree = host::ToDosPath(tree.path());
  std::set<std::string> expected;
  for (const std::string& line : c.lines) expected.insert(Replace(line, "{T}", dosTree));
  EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), expected);
  // The set hides repeated lines, so the counts are compared as well.
  EXPECT_EQ(lines.size(), expected.size()) << "a file listed twice";
  ExpectWalkOrder(lines);
}

// GoogleTest makes this part of the test's name, so each case needs a unique name of letters and
// digits, without blanks.
std::string CaseName(const ::testing::TestParamInfo<TreeCase>& info) { return info.param.name; }

TEST_P(TreewipeOnTree, WritesExactlyTheScript) { ExpectScriptOfTree(GetParam()); }

// The trees whose script is the same on every host.
const TreeCase kCommonTreeCases[] = {
    {"OnlyItsArchive", [](const TempTree& t) { t.WriteFile("GAMES.DRS", "z"); }, {}, true, {}},
    {"WordsLeaveOutTheHeader",
     [](const TempTree& t) {
       t.WriteFile("GAMES.DRS", "z");
       t.WriteFile("A.TXT", "a");
     },
     {"x"},
     false,
     {"Erase {T}\\A.TXT"}},
    {"SeveralWords", [](const TempTree& t) { t.WriteFile("A.TXT", "a"); }, {"-a", "b c"}, false,
     {"Erase {T}\\A.TXT"}},
    {"BlankArgumentsAreNoWords", [](const TempTree& t) { t.WriteFile("A.TXT", "a"); }, {" ", "", "\t"}, true,
     {"Erase {T}\\A.TXT"}},
    {"EmptyTree", [](const TempTree&) {}, {}, true, {}},
    {"EmptyTreeWithWords", [](const TempTree& t) { t.MakeDirectory("SUB/DEEPER"); }, {"x"}, false, {}},
    {"DotsInDirectoryNames",
     [](const TempTree& t) {
       t.WriteFile("OLD.V1/README", "r");
       t.WriteFile("X.DRS/FILE.TXT", "f");
       // A directory with .DRS in its name is still entered, while the file X.DRS inside it gets
       // no line.
       t.WriteFile("X.DRS/X.DRS", "f");
     },
     {},
     true,
     {"Erase {T}\\OLD.V1\\README", "Erase {T}\\X.DRS\\FILE.TXT"}},
    {"FilesBeforeSubdirectoriesDepthFirst",
     [](const TempTree& t) {
       // S/F is made after the files in S/T, though the walk must list it before them. The
       // expected lines may stand in any order, as they are compared as a set; ExpectWalkOrder
       // judges the order.
       for (const char* name : {"A", "B", "S/C", "S/T/D", "S/T/E", "S/F", "U/G", "U/V/H"}) t.WriteFile(name, "x");
     },
     {},
     true,
     {"Erase {T}\\A", "Erase {T}\\B", "Erase {T}\\S\\C", "Erase {T}\\S\\T\\D", "Erase {T}\\S\\T\\E",
      "Erase {T}\\S\\F", "Erase {T}\\U\\G", "Erase {T}\\U\\V\\H"}},
};

INSTANTIATE_TEST_SUITE_P(CommonTrees, TreewipeOnTree, ::testing::ValuesIn(kCommonTreeCases), CaseName);

}  // namespace scriptchecks
