// The list program's ways out before any screen is shown.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace {

using testsupport::BinPath;
using testsupport::RunProgram;

// Runs the program inside the tree, so the tests can pass bare names and expect the same bare
// names in the messages.
testsupport::RunOptions InDirectory(const std::string& directory) {
  testsupport::RunOptions options;
  options.directory = directory;
  return options;
}

// A socket made in the tree; closing it leaves the entry behind.
void MakeSocket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Strictly less, because copy writes no terminator: the zero after the path comes from the empty
  // initialiser above and needs one byte left over.
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  // bind alone creates the entry in the file system; nothing has to listen on it.
  EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  close(fd);
}

// Nothing is waited on: a FIFO without a writer, a device or a socket is
// refused at once.
TEST(ListProgram, RefusesWhatItCannotShow) {
  testsupport::TempTree tree;
  tree.MakeDirectory("FOLDER");
  ASSERT_EQ(mkfifo((tree / "PIPE").c_str(), 0644), 0);
  // A link reaches a device without the privileges that making a device node takes. Reading
  // /dev/zero never comes to an end, so the program has to look at the file type behind the link
  // first.
  ASSERT_EQ(symlink("/dev/zero", (tree / "ZERO").c_str()), 0);
  MakeSocket(tree / "SOCK");
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{}, "Usage: list FILE"},
      {{"A", "B"}, "Usage: list FILE"},
      {{"MISSING.TXT"}, "cannot read MISSING.TXT: No such file or directory"},
      {{"FOLDER"}, "cannot read FOLDER: Is a directory"},
      {{"PIPE"}, "cannot read PIPE: not a regular file"},
      {{"ZERO"}, "cannot read ZERO: not a regular file"},
      {{"SOCK"}, "cannot read SOCK: not a regular file"},
  };
  // Each refusal ends with status 1 and its message on standard error, while standard output stays
  // empty. The message is searched for, so other text may stand around it.
  for (const auto& c : cases) {
    std::vector<std::string> argv{BinPath("list")};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    auto result = RunProgram(argv, InDirectory(tree.path()));
    EXPECT_EQ(result.status, 1) << c.message;
    EXPECT_NE(result.errors.find(c.message), std::string::npos) << result.errors;
    EXPECT_EQ(result.output, "");
  }
}

TEST(ListProgram, WithoutATerminalSaysSoAndEndsWithOne) {
  testsupport::TempTree tree;
  // The file exists and is a regular one, so the missing terminal is the only reason left to
  // refuse.
  tree.WriteFile("DRS.LST", "listing\r\n");
  auto result = RunProgram({BinPath("list"), "DRS.LST"}, InDirectory(tree.path()));
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.errors.find("terminal"), std::string::npos) << result.errors;
}

}  // namespace
