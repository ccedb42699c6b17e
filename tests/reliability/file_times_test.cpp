// Files whose modification times lie outside what a DOS time holds (before
// 1980, after 2107, before 1970): the shrink archives and erases them like
// any other, and the restore gives them back with their content, and with
// their times wherever an archive can record them (up to 2107).
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/reliability/shrink_bench.h"

namespace reliability {
namespace {

struct TimeCase {
  const char* what;
  long long seconds;      // since 1970
  bool timeKept = true;   // false past what an archive's time fields hold
};

TEST(FileTimes, TimesOutsideTheDosRangeComeBack) {
  const TimeCase cases[] = {
      {"before 1970", -86400},
      {"the epoch", 0},
      {"the last second of 1979", 315532799},
      {"an odd second of 1980", 315532801},
      {"after 2038", 2177452800},
      {"the last day of 2107", 4354732800},
      {"2108", 4354819200, false},
      {"2446", 14776185535, false},
  };
  for (const TimeCase& c : cases) {
    SCOPED_TRACE(c.what);
    NoteFault();
    ShrinkBench bench;
    bench.WriteFile("PLAIN.TXT", "plain");
    bench.WriteFile("SAVE/DATED.TXT", std::string("dated ") + c.what);
    const timespec times[2] = {{c.seconds, 0}, {c.seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (bench.tree() + "/SAVE/DATED.TXT").c_str(), times, 0), 0);
    bench.Start();
    const RunResult run = bench.Shrink();
    EXPECT_EQ(run.status, kDone) << run.output << run.errors;
    bench.ExpectNothingLost();
    EXPECT_EQ(bench.Restore().status, kDone);
    bench.ExpectTreeRestored();
    struct stat restored {};
    ASSERT_EQ(stat((bench.tree() + "/SAVE/DATED.TXT").c_str(), &restored), 0);
    if (c.timeKept) {
      EXPECT_LE(std::llabs(static_cast<long long>(restored.st_mtime) - c.seconds), 1) << "time not restored";
    }
    bench.ExpectOutsideUntouched();
  }
}

}  // namespace
}  // namespace reliability
