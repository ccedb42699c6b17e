// W lies on a file system whose clock lags two minutes behind the system's
// (a pass-through FUSE mount that reports every time 120 s early), as a file
// server's may. A file changed once the check is over, even one whose
// modification time is put back, still has a change time after the check's
// moment by that file system's own clock: the erase keeps it.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "tests/reliability/hostile_erase_kit.h"
#include "tests/reliability/shrink_bench.h"
#include "tests/support/run_program.h"

namespace reliability {
namespace {

namespace fs = std::filesystem;

// Debian's python3-fusepy installs for the system's interpreter.
constexpr const char* kSystemPython = "/usr/bin/python3";

// Why no FUSE file system can be mounted here; empty when one can.
std::string FuseMissing() {
  if (geteuid() != 0) return "mounting a FUSE file system needs root";
  if (access("/dev/fuse", R_OK | W_OK) != 0) return "no /dev/fuse here";
  if (testsupport::RunProgram({kSystemPython, "-c", "import fusepy"}).status != 0)
    return "no fusepy for /usr/bin/python3 (python3-fusepy, scripts/install-deps installs it)";
  return "";
}

bool MountedAt(const std::string& where) {
  std::ifstream mounts("/proc/self/mountinfo");
  std::string line;
  while (std::getline(mounts, line)) {
    // Fields: id, parent, device, root, mount point, ...
    std::istringstream fields(line);
    std::string id, parent, device, root, point;
    if (fields >> id >> parent >> device >> root >> point && point == where) return true;
  }
  return false;
}

// The lagging file system over W, serving what W held (copied to a backing
// directory first); W is itself again when the object goes.
class LaggingW {
 public:
  explicit LaggingW(const ShrinkBench& bench)
      : where_(bench.work()), daemon_(ServeACopyOf(bench, backing_)) {
    for (int turn = 0; turn < 1000 && !mounted_; ++turn) {
      mounted_ = MountedAt(where_);
      if (!mounted_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~LaggingW() {
    if (mounted_) umount2(where_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  // Copies W into backing; the daemon's words that serve the copy at W.
  static std::vector<std::string> ServeACopyOf(const ShrinkBench& bench, const testsupport::TempTree& backing) {
    fs::copy(bench.work(), backing / "W", fs::copy_options::recursive);
    return {kSystemPython, RELIABILITY_SOURCE_DIR "/lagging_clock_fs.py", backing / "W", bench.work()};
  }

  std::string where_;
  testsupport::TempTree backing_;
  Background daemon_;
  bool mounted_ = false;
};

struct LateChange {
  const char* what;
  const char* file;  // in the subdirectory
  std::function<void(const std::string& path)> change;
};

void Append(const std::string& path) { std::ofstream(path, std::ios::app) << "a line more\r\n"; }

// Other bytes of the same length, the modification time put back.
void RewriteKeepingTheTime(const std::string& path) {
  struct stat before {};
  stat(path.c_str(), &before);
  std::string content = testsupport::ReadFile(path);
  for (char& c : content) c = static_cast<char>(c ^ 0x20);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  const timespec times[2] = {before.st_atim, before.st_mtim};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

TEST(LaggingClock, AFileChangedAfterTheCheckIsKept) {
  if (const std::string why = FuseMissing(); !why.empty()) GTEST_SKIP() << why;
  for (const LateChange& c : {LateChange{"appended to", "README.TXT", Append},
                              LateChange{"rewritten, its time put back", "SAVE/SLOT1.SAV", RewriteKeepingTheTime}}) {
    SCOPED_TRACE(std::string(c.file) + " " + c.what);
    NoteFault();
    ShrinkBench bench;
    const LaggingW lagging(bench);
    ASSERT_TRUE(lagging.mounted()) << "the lagging file system was never mounted";
    bench.WriteSampleTree();
    bench.Start();
    const std::string changed = bench.tree() + "/" + c.file;
    std::string content;
    RunResult run;
    {
      const EraseStart stop(bench, [&] {
        c.change(changed);
        content = testsupport::ReadFile(changed);
      });
      run = bench.Shrink();
      ASSERT_TRUE(stop.reached()) << "the erase never ran\n" << run.output << run.errors;
    }
    EXPECT_EQ(run.status, kNotAllErased) << run.output << run.errors;
    EXPECT_NE(run.output.find(c.file), std::string::npos) << run.output;
    EXPECT_EQ(testsupport::ReadFile(changed), content) << "the change was lost";
    bench.ExpectNothingLost({c.file});
    bench.ExpectOutsideUntouched();
  }
}

}  // namespace
}  // namespace reliability
