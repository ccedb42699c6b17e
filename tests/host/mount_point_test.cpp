// Telling mount roots: the roots of other file systems and bind mounts are,
// plain directories, files, links and missing names are not.
#include "host/mount_point.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/temp_tree.h"

namespace {

using testsupport::TempTree;

// An open directory, closed when it goes.
class OpenDirectory {
 public:
  explicit OpenDirectory(const std::string& path) : fd_(open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}
  ~OpenDirectory() {
    if (fd_ >= 0) close(fd_);
  }
  OpenDirectory(const OpenDirectory&) = delete;
  OpenDirectory& operator=(const OpenDirectory&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

TEST(MountPoint, RootsOfOtherFileSystemsOnly) {
  TempTree tree;
  tree.MakeDirectory("plain");
  tree.WriteFile("file", "");
  ASSERT_EQ(symlink("/proc", (tree / "proc-link").c_str()), 0);
  OpenDirectory root("/");
  OpenDirectory here(tree.path());
  ASSERT_GE(root.fd(), 0);
  ASSERT_GE(here.fd(), 0);
  const struct {
    int directory;
    const char* name;
    bool mountRoot;
  } cases[] = {
      {root.fd(), "proc", true},
      {here.fd(), "plain", false},
      {here.fd(), "file", false},
      {here.fd(), "proc-link", false},  // a link is not followed
      {here.fd(), "missing", false},
  };
  for (const auto& c : cases) EXPECT_EQ(host::IsMountRoot(c.directory, c.name), c.mountRoot) << c.name;
}

// A bind mount of a directory of the same file system, made by a child in a
// mount namespace of its own, so nothing stays mounted.
TEST(MountPoint, BindMountOfTheSameFileSystem) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  TempTree tree;
  tree.MakeDirectory("source");
  tree.MakeDirectory("target");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount((tree / "source").c_str(), (tree / "target").c_str(), nullptr, MS_BIND, nullptr) != 0) {
      _exit(77);
    }
    OpenDirectory here(tree.path());
    _exit(host::IsMountRoot(here.fd(), "target") && !host::IsMountRoot(here.fd(), "source") ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
