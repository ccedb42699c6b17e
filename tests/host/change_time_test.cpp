// The rule that decides from a file's recorded change time whether it may
// have changed at or after a moment.
#include "host/change_time.h"

#include <gtest/gtest.h>

namespace {

timespec At(time_t seconds, long nanoseconds) {
  timespec moment{};
  moment.tv_sec = seconds;
  moment.tv_nsec = nanoseconds;
  return moment;
}

// The moment is 100.500000000 throughout; a clock step of 4 ms where given.
TEST(ChangeTime, ErrsOnChangedWhereTheRecordedTimeIsCoarse) {
  const timespec moment = At(100, 500'000'000);
  const struct {
    timespec changed;
    long long clockStep;
    bool changedSince;
  } cases[] = {
      {At(100, 500'000'000), 0, true},    // at the moment
      {At(100, 500'000'001), 0, true},
      {At(100, 499'999'999), 0, false},   // a nanosecond before
      {At(99, 999'999'999), 0, false},
      {At(100, 496'000'001), 4'000'000, true},  // within one clock step before
      {At(100, 495'999'999), 4'000'000, false},
      {At(100, 0), 0, true},              // whole seconds: anywhere in the next two
      {At(99, 0), 0, true},
      {At(98, 0), 0, false},
      {At(100, 490'000'000), 0, true},    // hundredths: anywhere in the next 10 ms
      {At(100, 480'000'000), 0, false},
      {At(101, 0), 0, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::MayHaveChangedSince(c.changed, moment, c.clockStep), c.changedSince)
        << c.changed.tv_sec << "." << c.changed.tv_nsec << " step " << c.clockStep;
  }
  EXPECT_GT(host::FileClockStep(), 0);
}

}  // namespace
