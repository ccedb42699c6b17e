// What the cases of a hostile erase need besides the bench: a second user's
// steps, a hold of the erase while it runs, programs left running beside a
// run, a small file system, and small facts about files.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/reliability/shrink_bench.h"
#include "tests/support/other_user.h"
#include "tests/support/temp_tree.h"

namespace reliability {

// --- The second user -------------------------------------------------------

// The words that run command as her, with her own group only.
std::vector<std::string> AsUser(const testsupport::OtherUser& user, const std::vector<std::string>& command);
// Runs a shell line as her ($1, $2, ... are args); its status.
int RunAsUser(const testsupport::OtherUser& user, const std::string& shellLine,
              const std::vector<std::string>& args = {});
// Opens the bench's temporary tree (made for its owner alone) to her; false
// when she still can't enter W (a closed directory above it).
bool OpenToUser(const ShrinkBench& bench, const testsupport::OtherUser& user);

// --- A hold of the erase -----------------------------------------------------

// The erase as it was held.
struct HeldErase {
  pid_t interpreter = 0;  // the bundled interpreter running the erase script
  pid_t trovexcl = 0;     // the run that started it
};

// Holds the erase the moment its interpreter first opens a file or a
// directory in `directory` (a permission event of fanotify): that open
// waits until whileHeld has returned, and the interpreter's other opens
// there wait with it. Everyone else's opens pass at once. Nothing depends
// on how fast anything runs: the erase has looked at nothing in the
// directory before the hold, and acts on what whileHeld left.
class EraseHold {
 public:
  EraseHold(const std::string& directory, std::function<void(const HeldErase&)> whileHeld);
  ~EraseHold();
  EraseHold(const EraseHold&) = delete;
  EraseHold& operator=(const EraseHold&) = delete;

  // Why no hold can be made here (no fanotify, no right to it); empty when it can.
  static std::string Missing();
  // True once the erase was held (whileHeld may run on until the hold goes).
  bool held() const { return held_.load(); }

 private:
  void Respond();

  std::function<void(const HeldErase&)> whileHeld_;
  int fanotify_ = -1;
  int wake_ = -1;  // an eventfd: the hold's actions are done, or the watch ends
  std::atomic<bool> ending_{false};
  std::atomic<bool> held_{false};
  std::thread responder_;
};

// Stops the erase as its interpreter starts, after the check and before
// anything is looked at: the bench's runs go through an interpreter beside
// trovexcl that, asked for the erase script, waits until whileStopped has
// run (on a thread of the test's), then runs the bundled one.
class EraseStart {
 public:
  EraseStart(ShrinkBench& bench, std::function<void()> whileStopped);
  // Lets a waiting interpreter go, and puts the bench back on build/bin's trovexcl.
  ~EraseStart();
  EraseStart(const EraseStart&) = delete;
  EraseStart& operator=(const EraseStart&) = delete;
  // True once the erase was stopped and whileStopped has run. Call after the run.
  bool reached() const { return reached_.load(); }

 private:
  void Watch();

  ShrinkBench& bench_;
  std::function<void()> whileStopped_;
  testsupport::TempTree place_;  // the interpreter, its READY mark and its GO pipe
  std::atomic<bool> ending_{false};
  std::atomic<bool> reached_{false};
  std::thread watcher_;
};

// --- Programs beside a run -----------------------------------------------------

// A program left running while the test goes on, in a process group of its
// own, its output discarded; killed with its group when the object goes.
class Background {
 public:
  explicit Background(const std::vector<std::string>& argv);
  ~Background();
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// True once path exists, looking for a while; false when it never came.
bool AppearsSoon(const std::string& path);

// --- A small file system ---------------------------------------------------------

// A tmpfs of the given size ("512k", "8m") mounted over a directory;
// unmounted when the object goes.
class SmallFileSystem {
 public:
  SmallFileSystem(const std::string& where, const std::string& size);
  ~SmallFileSystem();
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string where_;
  bool mounted_ = false;
};

// --- Small facts about files ---------------------------------------------------

// The permission bits (07777) of path, not following a link; -1 when it is gone.
int ModeOf(const std::string& path);
// The owner of path, not following a link; -1 when it is gone.
long OwnerOf(const std::string& path);
// The access control entries of path beyond the three its mode holds, as
// getfacl shows them; empty for a file without an ACL.
std::vector<std::string> ExtraAclEntries(const std::string& path);
// A host path as the DOS view writes it: "/tmp/w" is "C:\tmp\w".
std::string DosPath(const std::string& hostPath);

}  // namespace reliability
