// What the treewipe suites of both hosts check: a run of the real program
// in a fixture tree, and its script against the lines expected, in the
// order the walk promises.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace scriptchecks {

// The four header lines, as the script holds them.
extern const std::string kHeader;

testsupport::RunResult RunTreewipe(const std::string& directory, std::vector<std::string> words = {},
                                   const std::string& shellPrefix = "");

// The lines of a script, each of which must end in CR LF.
std::vector<std::string> ScriptLines(const std::string& script);

// The DOS path of an erase line, as the script's reader takes it back.
std::string ErasedPath(const std::string& line);

// The order the walk promises, whatever order directories list in: a
// directory's own files come before any file below it, and each subtree's
// files come together.
void ExpectWalkOrder(const std::vector<std::string>& eraseLines);

struct TreeCase {
  const char* name;
  std::function<void(const testsupport::TempTree&)> makeTree;
  std::vector<std::string> words;
  bool header;
  std::set<std::string> lines;  // "{T}" stands for the tree's DOS path
  const char* runIn = "";       // subdirectory of the tree to start in
};

// Runs treewipe in the case's tree: status 0, two empty lines on standard
// error, the header if asked for, then exactly the lines expected, each
// once, in walk order.
void ExpectScriptOfTree(const TreeCase& c);

// The suite of trees each host instantiates with its own cases (the trees
// of every host are instantiated here, as CommonTrees).
class TreewipeOnTree : public ::testing::TestWithParam<TreeCase> {};
std::string CaseName(const ::testing::TestParamInfo<TreeCase>& info);

}  // namespace scriptchecks
