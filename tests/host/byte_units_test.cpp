// Byte counts in the one unit system, and the progress lines that show them:
// rounding at the edges of a unit, and lines that never pass their width.
#include <gtest/gtest.h>

#include "host/byte_units.h"
#include "host/progress_line.h"

namespace {

TEST(ByteUnits, SizesRoundWithoutShowingAThousandOfAUnit) {
  const struct {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 bytes"},          {1, "1 byte"},          {999, "999 bytes"},
      {1000, "1.0 kB"},        {999949, "999.9 kB"},   {999950, "1.0 MB"},
      {131200000, "131.2 MB"}, {2600000000, "2.6 GB"}, {5000000000000000ULL, "5000.0 TB"},
  };
  for (const auto& c : cases) EXPECT_EQ(host::SizeText(c.bytes), c.text) << c.bytes;
}

// Done and total in the total's unit, as the result line would show the
// total: the same bytes read the same in both.
TEST(ByteUnits, DoneOfTotalInTheTotalsUnit) {
  const struct {
    std::uint64_t done, total;
    const char* text;
  } cases[] = {
      {0, 0, "0 of 0 bytes"},
      {12, 812, "12 of 812 bytes"},
      {0, 9437184, "0.0 of 9.4 MB"},
      {2400000000, 2600000000, "2.4 of 2.6 GB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::SizesOf(c.done, c.total), c.text) << c.done << " of " << c.total;
    EXPECT_NE(host::SizesOf(c.done, c.total).find(host::SizeText(c.total).substr(host::SizeText(c.total).find(' '))),
              std::string::npos);
  }
}

TEST(ProgressLine, LinesFitTheirWidthAndKeepTheNamesEnd) {
  const struct {
    std::string line;
    const char* expected;
  } cases[] = {
      {host::ByteProgressLine("Adding", 1500, 3000, "sub/big.bin", 79), "Adding 1.5 of 3.0 kB  50%  sub/big.bin"},
      {host::ByteProgressLine("Adding", 1500, 3000, "a/long/path/name.bin", 36),
       "Adding 1.5 of 3.0 kB  50%  ...me.bin"},
      {host::ByteProgressLine("Checking", 3000, 3000, "", 79), "Checking 3.0 of 3.0 kB  100%"},
      {host::ByteProgressLine("Checking", 0, 3000, "", 12), "Checking 0.0"},
      {host::CountProgressLine("Erasing", 1234, 20632, "file", "files", 79), "Erasing 1,234 of 20,632 files  5%"},
      {host::CountProgressLine("Erasing", 0, 1, "file", "files", 79), "Erasing 0 of 1 file  0%"},
      {host::CountProgressLine("Erasing", 0, 0, "file", "files", 79), "Erasing 0 of 0 files  100%"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.line, c.expected);
}

}  // namespace
