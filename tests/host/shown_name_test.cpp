// Names shown on a terminal: every control character, C1 included, and
// every byte outside valid UTF-8 becomes "?"; everything else is kept.
#include "host/shown_name.h"

#include <gtest/gtest.h>

namespace {

TEST(ShownName, ControlsAndBrokenBytesBecomeQuestionMarks) {
  const struct {
    const char* name;
    const char* shown;
  } cases[] = {
      {"plain.txt", "plain.txt"},
      {"\xC3\x84RGER \xE2\x89\xA1 \xF0\x9F\x98\x80", "\xC3\x84RGER \xE2\x89\xA1 \xF0\x9F\x98\x80"},
      {"a\x1B[2Jb\x7F", "a?[2Jb?"},
      {"csi\xC2\x9B" "31m", "csi?31m"},   // U+009B
      {"nel\xC2\x85.", "nel?."},          // U+0085
      {"nbsp\xC2\xA0", "nbsp\xC2\xA0"},   // U+00A0 is a character
      {"raw\x9B" "x", "raw?x"},           // a lone byte an 8-bit terminal takes for CSI
      {"long\xC0\x9B", "long??"},         // an overlong form of it
      {"cut\xE2\x89", "cut??"},
      {"surrogate\xED\xA0\x80", "surrogate???"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(host::ShownName(c.name), c.shown);
  }
}

}  // namespace
