// trovexcl on Windows with the DOS attributes of the tree: a hidden file
// is packed, erased and comes back hidden; a read-only one is packed but
// kept, as DOS's ERASE keeps it, and the run says not everything was erased.
#include <windows.h>

#include <gtest/gtest.h>

#include "host/wide_text.h"
#include "tests/cmdline/trovexcl_run.h"

namespace cmdlinetest {
namespace {

using Lines = std::vector<std::string>;

DWORD AttributesOf(const std::string& path) { return GetFileAttributesW(host::WideText(path).c_str()); }

TEST(WindowsAttributes, HiddenFilesComeBackHiddenAndReadOnlyOnesAreKept) {
  TrovexclTree w;
  w.WriteFile("GAMES/HIDDEN.TXT", "hidden");
  w.WriteFile("GAMES/READONLY.TXT", "read-only");
  w.WriteFile("GAMES/PLAIN.TXT", "plain");
  ASSERT_TRUE(SetFileAttributesW(host::WideText(w.W("GAMES/HIDDEN.TXT")).c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(SetFileAttributesW(host::WideText(w.W("GAMES/READONLY.TXT")).c_str(), FILE_ATTRIBUTE_READONLY));

  const Outcome shrink = w.Run({"-Z", "GAMES"});
  EXPECT_EQ(shrink.status, kNotAllErased) << shrink.output << shrink.errors;
  EXPECT_TRUE(Contains(shrink.errors, "READONLY.TXT")) << shrink.errors;
  EXPECT_EQ(ListTree(w.W()), (Lines{"GAMES/", "GAMES/GAMES.drs", "GAMES/READONLY.TXT"}));

  const Outcome restore = w.Run({"-U", "GAMES"});
  EXPECT_EQ(restore.status, 0) << restore.output << restore.errors;
  EXPECT_EQ(testsupport::ReadFile(w.W("GAMES/HIDDEN.TXT")), "hidden");
  EXPECT_EQ(testsupport::ReadFile(w.W("GAMES/PLAIN.TXT")), "plain");
  EXPECT_NE(AttributesOf(w.W("GAMES/HIDDEN.TXT")) & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_NE(AttributesOf(w.W("GAMES/READONLY.TXT")) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(AttributesOf(w.W("GAMES/PLAIN.TXT")) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY), 0u);
}

}  // namespace
}  // namespace cmdlinetest
