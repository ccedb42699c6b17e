// The exact-name walk below a held directory: what it refuses (links, case
// variants, dot names, directories the caller refuses) and that a directory
// swapped in where the walk had been is never entered, even deep down where
// the resolver had to let its descriptors go.
#include "host/tree_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempTree;

host::UniqueFd OpenRoot(const TempTree& tree) {
  return host::UniqueFd(open((tree / "T").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// The name of the file the parent found holds, or "" when it is missing.
std::string ReadAt(const host::TreeResolver::Parent& parent) {
  host::UniqueFd fd(openat(parent.directoryFd, parent.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  char buffer[64];
  const ssize_t got = fd.valid() ? read(fd.get(), buffer, sizeof buffer) : -1;
  return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : "";
}

TEST(TreeResolver, TakesExactNamesAndRefusesTheRest) {
  TempTree tree;
  tree.WriteFile("T/Data/Sub/F.TXT", "inside");
  tree.WriteFile("OUT/Sub/F.TXT", "outside");
  fs::create_directory_symlink("../OUT", tree / "T/LINK");
  tree.WriteFile("T/Data/NO/F.TXT", "refused");
  const host::UniqueFd root = OpenRoot(tree);
  host::TreeResolver resolver(root.get(), [](const host::FileIdentity&, std::string_view name, const host::FileIdentity&) {
    return name != "NO";
  });

  const std::optional<host::TreeResolver::Parent> found = resolver.OpenParent("Data/Sub/F.TXT");
  ASSERT_TRUE(found);
  EXPECT_EQ(ReadAt(*found), "inside");

  const struct {
    const char* path;
    int error;
  } refused[] = {
      {"LINK/Sub/F.TXT", ENOTDIR}, {"DATA/Sub/F.TXT", ENOENT}, {"Data/Gone/F.TXT", ENOENT},
      {"Data/NO/F.TXT", ESTALE},   {"Data/../Data/F.TXT", EINVAL}, {"./Data/F.TXT", EINVAL},
      {"Data//F.TXT", EINVAL},     {"", EINVAL},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.path);
    errno = 0;
    EXPECT_FALSE(resolver.OpenParent(c.path));
    EXPECT_EQ(errno, c.error);
  }
  // A failed walk leaves the resolver usable.
  ASSERT_TRUE(resolver.OpenParent("Data/Sub/F.TXT"));
}

// Sixty levels: past the descriptors the resolver keeps, a level is opened
// again by name, and must still be the directory first opened there.
TEST(TreeResolver, NeverEntersADirectorySwappedIn) {
  TempTree tree;
  std::string deep;
  for (int level = 0; level < 60; ++level) deep += "D" + std::to_string(level) + "/";
  tree.WriteFile("T/" + deep + "A.TXT", "first");
  tree.WriteFile("T/" + deep + "X/B.TXT", "second");
  const host::UniqueFd root = OpenRoot(tree);
  host::TreeResolver resolver(root.get());
  const std::optional<host::TreeResolver::Parent> first = resolver.OpenParent(deep + "X/B.TXT");
  ASSERT_TRUE(first);
  EXPECT_EQ(ReadAt(*first), "second");

  // Level 55 is swapped for a directory that holds the same names.
  std::string upTo55;
  for (int level = 0; level < 55; ++level) upTo55 += "D" + std::to_string(level) + "/";
  fs::rename(tree / ("T/" + upTo55 + "D55"), tree / ("T/" + upTo55 + "OLD"));
  fs::create_directories(tree / ("T/" + deep));
  tree.WriteFile("T/" + deep + "A.TXT", "planted");

  errno = 0;
  EXPECT_FALSE(resolver.OpenParent(deep + "A.TXT"));
  EXPECT_EQ(errno, ESTALE);
}

}  // namespace
