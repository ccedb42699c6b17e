// Helpers for the interpreter's tests: runs of build/bin/doscmd in
// temporary trees, small executable fixtures and output splitting. What
// differs by host is in host_run.cpp and windows/host_run.cpp.
#pragma once

#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace doscmdtest {

// What stands between the directories of PATH on this host.
extern const char kPathListSeparator;

// build/bin/doscmd /C line, in directory. On Windows the line goes onto the
// interpreter's command line as it stands, as the toolkit's runner puts it.
testsupport::RunResult RunDoscmd(const std::string& line, const std::string& directory,
                                 testsupport::RunOptions options = {});

// RunDoscmd in the tree with the tree on PATH (before what options set
// there): the interpreter never looks in the current directory, so this is
// how a test's batch files and fixtures are found by their bare names.
testsupport::RunResult RunInTree(const std::string& line, const testsupport::TempTree& tree,
                                 testsupport::RunOptions options = {});

// Options with one environment variable set.
testsupport::RunOptions WithEnv(const std::string& name, const std::string& value);
// Options with standard input (and, when given, a working directory).
testsupport::RunOptions WithInput(const std::string& input, const std::string& directory = "");

// The DOS form doscmd shows for a host path: "/tmp/x" -> "C:\tmp\x".
std::string DosForm(const std::string& hostPath);

// Writes an executable /bin/sh script with the given body (POSIX hosts).
void WriteScript(const testsupport::TempTree& tree, const std::string& relative, const std::string& body);

// A batch file: the lines joined with CR LF, the last one ended too.
void WriteBatch(const testsupport::TempTree& tree, const std::string& relative, const std::vector<std::string>& lines);

// The output's lines, split at CR LF.
std::vector<std::string> Lines(const std::string& output);

// The words of the entry lines of a wide DIR listing: between the three
// header lines and the two totals lines.
std::vector<std::string> WideNames(const std::vector<std::string>& lines);

// The names directly in a host directory, sorted.
std::vector<std::string> NamesIn(const std::string& hostDirectory);

}  // namespace doscmdtest
