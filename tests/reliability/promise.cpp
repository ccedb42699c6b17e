/*
 * Decides after a run whether files were lost or anything outside the tree was changed. A record
 * of the tree made beforehand is compared with the disk, and whatever is absent or different there
 * is looked for in the archive, unpacked into a temporary directory. The guard compares two
 * records of the surroundings, one from its construction and one from the time of the check. Both
 * add their findings to one set of figures shared by the whole process.
 */
#include "tests/reliability/promise.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/reliability/bounded_run.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace reliability {

SuiteFigures& Figures() {
  static SuiteFigures figures;
  return figures;
}

void NoteFault() { ++Figures().faultsTried; }

std::string Lines(const std::vector<std::string>& items) {
  std::string text;
  for (const auto& item : items) text += "  " + item + "\n";
  return text;
}

// Only the exact value 1 counts; unset, empty or "yes" leaves the known faults out.
bool RunKnownFaults() {
  const char* value = std::getenv("RELIABILITY_KNOWN_FAULTS");
  return value && std::string(value) == "1";
}

// True tells the caller to skip the case, which is then noted in leftOut. A case with a null
// knownFault is always run.
bool LeaveOut(const char* knownFault, const std::string& what, std::vector<std::string>& leftOut) {
  if (!knownFault || RunKnownFaults()) return false;
  leftOut.push_back(what + ": " + knownFault);
  return true;
}

std::string KnownFaults(const std::vector<std::string>& leftOut) {
  return "known faults left out (RELIABILITY_KNOWN_FAULTS=1 runs them):\n" + Lines(leftOut);
}

// Works on a copy, so the archive under test isn't touched. If there is no regular file or the
// copy fails, the view is returned without an extraction.
ArchiveView ExtractForCheck(const std::string& archiveHostPath) {
  ArchiveView view;
  if (!std::filesystem::is_regular_file(archiveHostPath)) return view;
  testsupport::TempTree temp;
  temp.MakeDirectory("out");
  temp.MakeDirectory("arc");
  std::error_code error;
  std::filesystem::copy_file(archiveHostPath, temp / "arc/CHECK.ZIP", error);
  if (error) return view;
  RunOptions options;
  options.directory = temp / "out";
  // Run inside out, with the archive in a sibling directory, so that the archive isn't recorded
  // among its own files.
  RunResult run = RunBounded({testsupport::BinPath("pkunzip"), "-d", "..\\arc\\CHECK.ZIP"}, options);
  view.status = run.status;
  view.extracted = run.status == 0;
  view.messages = run.output + run.errors;
  // Recorded even after a failed extraction, so files that did come out still count.
  view.files = RecordTree(temp / "out");
  return view;
}

// A file is lost if neither the disk nor the archive has its content, and damaged if its name on
// disk holds something else. One changed on disk but good in the archive is damaged, not lost; one
// absent from both is only lost.
LossReport CheckNothingLost(const TreeRecord& expected, const std::string& root, const std::string& archiveName,
                            const std::set<std::string>& ignore) {
  LossReport report;
  const TreeRecord now = RecordTree(root);
  bool archiveRead = false;
  ArchiveView archive;
  for (const auto& [path, entry] : expected) {
    if (entry.type != EntryType::kFile && entry.type != EntryType::kLink) continue;
    if (path == archiveName || ignore.count(path)) continue;
    ++report.checked;
    auto onDisk = now.find(path);
    if (onDisk != now.end() && SameContent(entry, onDisk->second)) continue;
    if (onDisk != now.end()) report.damaged.push_back(path);
    // Unpacked at most once, and not at all while every file is still intact on disk.
    if (!archiveRead) {
      archive = ExtractForCheck(root + "/" + archiveName);
      archiveRead = true;
    }
    auto archived = archive.files.find(path);
    if (archived == archive.files.end() || !SameContent(entry, archived->second, false)) report.lost.push_back(path);
  }
  Figures().filesChecked += report.checked;
  Figures().filesLost += static_cast<int>(report.lost.size());
  return report;
}

void ExpectNothingLost(const TreeRecord& expected, const std::string& root, const std::string& archiveName,
                       const std::set<std::string>& ignore) {
  const LossReport report = CheckNothingLost(expected, root, archiveName, ignore);
  EXPECT_TRUE(report.lost.empty()) << "files lost under " << root << ":\n" << Lines(report.lost);
  EXPECT_TRUE(report.damaged.empty()) << "files changed under their own names:\n" << Lines(report.damaged);
}

// The record reads the members, not the parameters, which have been moved from by then. Build the
// guard after the surroundings are arranged, or the arranging itself counts as a change.
OutsideGuard::OutsideGuard(std::string base, std::set<std::string> trees)
    : base_(std::move(base)), skip_(std::move(trees)), before_(RecordTree(base_, skip_)) {}

std::vector<std::string> OutsideGuard::Changes(const std::set<std::string>& allowed) const {
  std::set<std::string> skip = skip_;
  skip.insert(allowed.begin(), allowed.end());
  TreeRecord before = before_;
  // An allowed path has to leave the old record as well; skipped only in the new one, it would
  // look removed.
  for (const auto& path : allowed) before.erase(path);
  return DescribeChanges(before, RecordTree(base_, skip));
}

void OutsideGuard::ExpectUntouched(const std::set<std::string>& allowed) const {
  const std::vector<std::string> changes = Changes(allowed);
  Figures().writesOutside += static_cast<int>(changes.size());
  EXPECT_TRUE(changes.empty()) << "changed outside the tree:\n" << Lines(changes);
}

}  // namespace reliability
