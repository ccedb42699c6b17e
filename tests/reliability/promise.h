// The two promises of a shrink, as checks a test can make after any run,
// however it ended:
//  - no file is lost: every file the tree held is still on disk unchanged or
//    comes back byte for byte from the archive through "pkunzip -d";
//  - nothing outside the tree is touched: the directories around it hold what
//    they held before.
// Every check adds to the suite's figures, printed at the end of the run.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "tests/reliability/tree_record.h"

namespace reliability {

struct SuiteFigures {
  int faultsTried = 0;
  int filesChecked = 0;
  int filesLost = 0;
  int writesOutside = 0;
};
SuiteFigures& Figures();

// One more fault case tried.
void NoteFault();

// What "pkunzip -d" gives back from an archive, extracted into a fresh
// temporary directory. extracted is false when the archive is missing or
// the extractor ended with a status other than 0.
struct ArchiveView {
  bool extracted = false;
  int status = -1;
  TreeRecord files;
  std::string messages;
};
ArchiveView ExtractForCheck(const std::string& archiveHostPath);

struct LossReport {
  int checked = 0;
  std::vector<std::string> lost;     // neither on disk unchanged nor in the archive
  std::vector<std::string> damaged;  // on disk under its own name with other content
};

// Checks every file and link of expected against the tree at root and the
// archive at root/archiveName. Paths in ignore (the archive itself, files a
// test changes on purpose) are not checked. Adds to the figures.
LossReport CheckNothingLost(const TreeRecord& expected, const std::string& root, const std::string& archiveName,
                            const std::set<std::string>& ignore = {});

// gtest assertion form of CheckNothingLost.
void ExpectNothingLost(const TreeRecord& expected, const std::string& root, const std::string& archiveName,
                       const std::set<std::string>& ignore = {});

// Records everything under base except the tree under test, and later
// tells what changed there.
class OutsideGuard {
 public:
  // base: the directory to watch (recursively); trees: the paths of the
  // trees under test relative to base, left out.
  OutsideGuard(std::string base, std::set<std::string> trees);
  // Changes since construction, leaving out the relative paths in allowed.
  std::vector<std::string> Changes(const std::set<std::string>& allowed = {}) const;
  // gtest assertion: no change; adds to the figures.
  void ExpectUntouched(const std::set<std::string>& allowed = {}) const;

 private:
  std::string base_;
  std::set<std::string> skip_;
  TreeRecord before_;
};

// Cases that show a fault already written down and not yet mended are left
// out of the run unless RELIABILITY_KNOWN_FAULTS=1 is set (for whoever mends
// it). A test that left any out ends with
//   if (!leftOut.empty()) GTEST_SKIP() << KnownFaults(leftOut);
bool RunKnownFaults();
std::string KnownFaults(const std::vector<std::string>& leftOut);
// True when the case (what) is to be left out for its known fault (null:
// none); it is then added to leftOut.
bool LeaveOut(const char* knownFault, const std::string& what, std::vector<std::string>& leftOut);

// The text of a list, one item a line, for failure messages.
std::string Lines(const std::vector<std::string>& items);

}  // namespace reliability
