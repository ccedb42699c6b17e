// A bind mount at the subdirectory's name of W itself, or of a directory
// above it: the path entered looks like a subdirectory, but it is W or an
// ancestor, and a shrink of it would pack and erase W's own files (the erase
// script among them). Each is "Sub-Directory Not Found" with nothing started.
// The mounts live in a private mount namespace of the run, so nothing stays
// mounted and the host's mounts never change.
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

#include "tests/reliability/shrink_bench.h"
#include "tests/support/run_program.h"

namespace reliability {
namespace {

// The words that run a program in a mount namespace of its own, with source
// bound at target (read-only when asked) first: "$@" after them is the
// program and its arguments.
std::vector<std::string> InMountNamespace(const std::string& source, const std::string& target, bool readOnly) {
  const std::string remount = readOnly ? " && mount -o remount,bind,ro \"$2\"" : "";
  return {"/usr/bin/unshare", "-m", "--propagation", "private", "/bin/sh", "-c",
          "mount --bind \"$1\" \"$2\"" + remount + " && shift 2 && exec \"$@\"", "sh", source, target};
}

// Why no such mount can be made here; empty when it can.
std::string NoBindMount(const ShrinkBench& bench) {
  if (geteuid() != 0) return "a bind mount needs root";
  std::vector<std::string> probe = InMountNamespace(bench.work(), bench.tree(), true);
  probe.push_back("/bin/true");
  const RunResult run = RunBounded(probe);
  return run.status == 0 ? "" : "no private mount namespace here: " + run.errors;
}

TEST(BindMounts, WOrADirectoryAboveMountedAtTheNameIsNotFound) {
  struct Case {
    const char* what;
    std::function<std::string(const ShrinkBench&)> source;
    // The root is bound read-only: were it taken for the subdirectory, the
    // run could still erase nothing through it.
    bool readOnly;
  };
  const Case cases[] = {
      {"W bound at W/GAMES", [](const ShrinkBench& bench) { return bench.work(); }, false},
      {"W's parent bound at W/GAMES", [](const ShrinkBench& bench) { return bench.temp().path(); }, false},
      {"/ bound at W/GAMES", [](const ShrinkBench&) { return std::string("/"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShrinkBench bench;
    bench.WriteSampleTree();
    if (const std::string why = NoBindMount(bench); !why.empty()) GTEST_SKIP() << why;
    NoteFault();
    bench.Start();
    bench.Launcher(InMountNamespace(c.source(bench), bench.tree(), c.readOnly));
    const RunResult run = bench.Shrink();
    EXPECT_EQ(run.status, kNotFound) << run.output << run.errors;
    EXPECT_NE(run.output.find("Sub-Directory Not Found"), std::string::npos) << run.output;
    EXPECT_EQ(DescribeChanges(bench.before(), RecordTree(bench.tree())), std::vector<std::string>{});
    bench.ExpectOutsideUntouched();
  }
}

}  // namespace
}  // namespace reliability
