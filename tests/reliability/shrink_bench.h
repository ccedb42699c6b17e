// A working directory W in a temporary tree, with the subdirectory to shrink,
// a sibling subdirectory and a file of the user's beside them, and the runs
// of trovexcl on it. The guard watches everything but the subdirectory.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/reliability/promise.h"
#include "tests/reliability/bounded_run.h"
#include "tests/support/temp_tree.h"

namespace reliability {

// The statuses of trovexcl that a run may end with.
enum TrovexclStatus : int {
  kDone = 0,
  kNotFound = 200,
  kNoSpace = 201,
  kNothingErased = 202,
  kExtractionFailed = 203,
  kRefused = 204,
  kInterrupted = 205,
  kNotAllErased = 206,
  kOutOfMemory = 207,
  kNoInterpreter = 208,
  kUsage = 209,
  kExtraWords = 210,
  kToolMissing = 211,
  kCantWrite = 212,
};

class ShrinkBench {
 public:
  // name: the subdirectory's name. The files are laid out by the caller
  // (WriteFile and friends) before Start().
  explicit ShrinkBench(std::string name = "GAMES");

  const std::string& name() const { return name_; }
  std::string work() const { return temp_ / "W"; }    // W, the directory trovexcl runs in
  std::string tree() const { return work() + "/" + name_; }
  // The archive's name as it lies in the subdirectory: NAME.DRS in any
  // letter case (NAME + ".drs" when there is none).
  std::string archiveName() const;
  std::string archive() const { return tree() + "/" + archiveName(); }
  const testsupport::TempTree& temp() const { return temp_; }

  // A file in the subdirectory (relative path, parents made).
  void WriteFile(const std::string& relative, const std::string& content) const;
  // A few files in a few levels: the tree most fault cases start from.
  void WriteSampleTree() const;

  // Records the tree (unless recordTree is false: a tree too deep for a
  // record keyed by path) and starts the guard. Call once the layout is done.
  void Start(bool recordTree = true);
  const TreeRecord& before() const { return before_; }

  // trovexcl SWITCH NAME in W, with no terminal: no message window waits.
  RunResult Run(const std::string& flag, RunOptions options = {}) const;
  RunResult Shrink(RunOptions options = {}) const { return Run("-Z", std::move(options)); }
  RunResult Restore(RunOptions options = {}) const { return Run("-U", std::move(options)); }
  // The options every run of the suite uses: PATH with the programs, COMSPEC
  // unset.
  RunOptions BaseOptions() const;
  // Runs trovexcl through this launcher (e.g. setpriv with its options).
  void Launcher(std::vector<std::string> words) { launcher_ = std::move(words); }
  // Puts directory first on PATH for the runs.
  void PathFirst(const std::string& directory) { pathFirst_ = directory; }
  // Runs a copy of trovexcl whose own directory holds interpreter as its
  // doscmd: the one the erase always runs through, and every command's
  // when COMSPEC is unset. "" goes back to build/bin's trovexcl.
  void InterpreterBeside(const std::string& interpreter);

  // The promise checks against the recorded tree (or another expectation).
  void ExpectNothingLost(const std::set<std::string>& ignore = {}) const;
  void ExpectNothingLost(const TreeRecord& expected, const std::set<std::string>& ignore = {}) const;
  void ExpectOutsideUntouched(bool leftoverScriptAllowed = false) const;
  // After a restore: the tree holds what it held before, the archive aside.
  // extrasAllowed: files the tree did not hold may be left (a killed
  // program's temporary files), as long as every real name is right.
  void ExpectTreeRestored(bool extrasAllowed = false) const;
  void ExpectTreeRestored(const TreeRecord& expected, bool extrasAllowed = false) const;
  // After a completed shrink: only the archive and directories are left, and
  // no SUBDEL.BAT in W.
  void ExpectShrunk() const;

 private:
  testsupport::TempTree temp_;
  std::string name_;
  std::string pathFirst_;
  std::string program_;  // the trovexcl run; empty: build/bin's
  testsupport::TempTree programs_;  // apart from the guarded tree: where a copy of trovexcl lies
  std::vector<std::string> launcher_;
  TreeRecord before_;
  std::unique_ptr<OutsideGuard> guard_;
};

}  // namespace reliability

namespace reliability {
// PATH for the runs: build/bin, then the system's directories.
std::string ProgramSearchPath();
// Bytes that don't compress: a fixed pseudo-random sequence for a seed.
std::string NoiseBytes(size_t size, unsigned seed);
// Writes a script (or any file) the owner may run, with the directories above it.
void WriteExecutable(const std::string& path, const std::string& text);
}  // namespace reliability
